// The --jobs option of the programs that convert many files: how many at once.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

// Adds --jobs N to `app`, filling `jobs`, whose value is the default shown. N is a whole
// number of 1 or more; more than an int holds is taken as many as there are files.
inline CLI::Option* AddJobsOption(CLI::App& app, int& jobs, const std::string& description) {
    return app.add_option("--jobs", jobs, description)
        ->capture_default_str()
        ->transform(CLI::Validator(
            [](std::string& v) -> std::string {
                if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos ||
                    v.find_first_not_of('0') == std::string::npos)
                    return "'" + v + "' is not a whole number of 1 or more";
                if (v.size() - v.find_first_not_of('0') > 9) v = "999999999";
                return "";
            },
            ""))
        ->type_name("N");
}
