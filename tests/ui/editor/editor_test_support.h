#pragma once
// Readable failure messages for the editor's tests.
#include "support/print_text.h"
