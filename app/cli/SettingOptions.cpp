#include "SettingOptions.h"

#include "Profiles.h"

namespace {

using S = TConvertSettings;

std::string Str(std::string_view s) { return std::string(s); }

}  // namespace

void TCliSettingOptions::AddTo(CLI::App& app, TConvertSettings& settings) {
    for (const TSettingRow& row : SettingRows()) {
        if (row.Option.empty()) continue;
        const std::string shown = SettingText(row, settings);
        const std::string name = Str(row.Option), help = Str(row.Description);
        std::visit(
            [&](auto field) {
                using T = decltype(field);
                CLI::Option* option = nullptr;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    return;
                } else if constexpr (std::is_same_v<T, bool S::*>) {
                    app.add_flag(name, settings.*field,
                                 help + " (default: " + (settings.*field ? "on" : "off") + ")");
                    return;
                } else if constexpr (std::is_same_v<T, std::string S::*> ||
                                     std::is_same_v<T, int S::*>) {
                    option = app.add_option(name, settings.*field, help);
                    option->type_name(Str(row.TypeName));
                } else if constexpr (std::is_same_v<T, TPageMargins S::*>) {
                    std::string& value = margins_[&row];
                    value = shown;
                    option = app.add_option(name, value, help);
                    option->type_name(Str(row.TypeName));
                    option->check(
                        [](const std::string& v) {
                            TPageMargins scratch;
                            return ParseMargins(v, scratch);
                        },
                        "");
                } else {
                    std::string& value = choices_[&row];
                    value = shown;
                    option = app.add_option(name, value, help);
                    option->type_name(ChoiceList(row, "|", "|"));
                    std::vector<std::string> names;
                    for (const TSettingChoice& c : row.Choices) names.push_back(Str(c.Name));
                    if (row.OwnRefusal)
                        option->check(
                            [&row](const std::string& v) -> std::string {
                                TConvertSettings scratch;
                                return SetChoice(row, v, scratch)
                                           ? ""
                                           : "'" + v + "' is not " + ChoiceList(row, ", ", " or ");
                            },
                            "");
                    else
                        option->transform(CLI::IsMember(names, CLI::ignore_case).description(""));
                }
                if (!shown.empty()) option->default_str(shown);
            },
            row.Field);
    }
}

void TCliSettingOptions::Finish(TConvertSettings& settings) const {
    for (const auto& [row, value] : choices_) SetChoice(*row, value, settings);
    for (const auto& [row, value] : margins_)
        ParseMargins(value, settings.*std::get<TPageMargins S::*>(row->Field));
}

bool TCliSettingOptions::Given(const CLI::App& app, const TSettingRow& row) {
    return !row.Option.empty() && app.count(Str(OptionName(row))) > 0;
}

void TCliSettingOptions::ApplyProfile(const CLI::App& app, const TProfileFields& profile,
                                      TConvertSettings& settings) {
    for (std::string_view name : profile.Read) {
        const TSettingRow& row = SettingRow(name);
        if (!Given(app, row)) CopySetting(row, profile.Settings, settings);
    }
}

std::string TCliFormatter::make_option_name(const CLI::Option* opt, bool is_positional) const {
    std::string name = CLI::Formatter::make_option_name(opt, is_positional);
    for (size_t open; (open = name.find('{')) != std::string::npos;) {
        const size_t close = name.find('}', open);
        if (close == std::string::npos) break;
        name.erase(open, close - open + 1);
    }
    return name;
}
