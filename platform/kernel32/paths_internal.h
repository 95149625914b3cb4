// Path helpers shared by the base-service stand-ins.
#pragma once

#include "win/types.h"

#include <string>

std::string standin_mapPath(const std::string& winOrHostPath);
std::string standin_narrow(const WCHAR* w);

// Tells the test hook, if one is set, that `hostPath` was just created.
void standin_fileCreated(const std::string& hostPath);
