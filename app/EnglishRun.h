// The English conversion run: single-byte text, word-wrapped by measured width.
#pragma once

#include "ConvertSettings.h"

// Fails as ConvertRun does.
TConvertOutcome ConvertRunEn(const TConvertSettings& Settings, TProgress* Progress = nullptr);
