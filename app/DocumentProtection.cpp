#include "DocumentProtection.h"

#include "pdf/PDF.h"

namespace {

constexpr TPDFCryptoOption kOptions[] = {
    coPrint,   coModifyStructure, coCopyInformation, coModifyAnnotation,
    coPrintHi, coFillAnnotation,  coExtractInfo,     coAssemble};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

std::string_view PermissionName(TPDFCryptoOption option) {
    switch (option) {
        case coPrint:
            return "print";
        case coModifyStructure:
            return "modify";
        case coCopyInformation:
            return "copy";
        case coModifyAnnotation:
            return "annotate";
        case coPrintHi:
            return "print-high";
        case coFillAnnotation:
            return "fill";
        case coExtractInfo:
            return "extract";
        case coAssemble:
            return "assemble";
    }
    return "";
}

std::string ParsePermissionList(std::string_view list, TPDFCryptoOptions& options) {
    TPDFCryptoOptions result = 0;
    if (!SameIgnoringCase(Trim(list), "none") && !Trim(list).empty()) {
        while (true) {
            const size_t comma = list.find(',');
            const std::string_view name = Trim(list.substr(0, comma));
            bool known = false;
            for (TPDFCryptoOption o : kOptions) {
                if (SameIgnoringCase(name, PermissionName(o))) {
                    result |= SetOf(o);
                    known = true;
                }
            }
            if (!known) {
                std::string names;
                for (TPDFCryptoOption o : kOptions)
                    names += (names.empty() ? "" : ", ") + std::string(PermissionName(o));
                return "unknown permission \"" + std::string(name) + "\" (known: " + names +
                       ", or none)";
            }
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
    }
    options = result;
    return "";
}

void ApplyProtection(const TProtectionSettings& settings, TPDFDocument& doc) {
    doc.SetProtectionEnabled(settings.Enabled());
    if (!settings.Enabled()) return;
    doc.SetProtectionKeyLength(settings.KeyLength);
    doc.SetUserPassword(settings.UserPassword);
    doc.SetOwnerPassword(settings.OwnerPassword);
    doc.SetProtectionOptions(settings.Allowed);
}
