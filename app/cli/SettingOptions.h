// The command line's options for the rows of the settings table (SettingsTable.h): declared
// from the table, with the defaults the table gives, and laid over a profile's fields.
#pragma once

#include <CLI/CLI.hpp>
#include <map>
#include <string>

#include "SettingsTable.h"

struct TProfileFields;

class TCliSettingOptions {
  public:
    // Declares an option for every row that has one, filling `settings`, whose values are
    // the defaults the help shows. `settings` must outlive the parsing.
    void AddTo(CLI::App& app, TConvertSettings& settings);
    // After parsing: puts the values of the options with named choices into their fields.
    void Finish(TConvertSettings& settings) const;

    static bool Given(const CLI::App& app, const TSettingRow& row);
    // The fields the profile gave, except those whose options were given.
    static void ApplyProfile(const CLI::App& app, const TProfileFields& profile,
                             TConvertSettings& settings);

  private:
    std::map<const TSettingRow*, std::string> choices_;
    std::map<const TSettingRow*, std::string> margins_;
};

// The help's option names without the value a negated switch stands for, which reads as
// its default ("--no-bookmarks{false}"); the switches' descriptions say their defaults.
class TCliFormatter : public CLI::Formatter {
  public:
    std::string make_option_name(const CLI::Option* opt, bool is_positional) const override;
};
