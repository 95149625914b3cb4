// The user the process runs as, shared by the registry and the security calls.
#pragma once

#include <string>

std::u16string standin_currentUser();
bool standin_userIsAdministrator();
