// The profile reader on damaged INI files: every step of loading a profile, and every
// preset of it, must come back with values or an error message, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/Profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > TIniFile::kMaxFileSize) return 0;
    TIniFile ini = TIniFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    TProfileFields fields = LoadProfile(ini);
    for (const auto& preset : ini.ReadSection("DeviceHeightWidth")) {
        TPresetSize s = PresetSize(ini, preset);
        SpinEditValue(s.Height);
        SpinEditValue(s.Width);
    }
    if (fields.Presets && fields.DeviceIndex) IsManualPreset(*fields.Presets, *fields.DeviceIndex);
    return 0;
}
