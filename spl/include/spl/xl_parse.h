// The token reader's interface as the parser thread uses it.
#pragma once

#include "spl/xl_token.h"
