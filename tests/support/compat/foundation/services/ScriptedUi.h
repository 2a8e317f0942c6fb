#pragma once

// Tests written before the scripted service left the product still name it by its old
// place; this keeps that spelling working inside the tests and nowhere else.
#include "tests/support/ScriptedUi.h"
