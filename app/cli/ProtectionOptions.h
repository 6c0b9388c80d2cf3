// The command line's protection options: --user-password, --owner-password, --key-length,
// --allow, and the environment variables that keep passwords out of the process list.
// The cipher is the settings table's --encryption.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "ConvertSettings.h"

class TCliProtection {
  public:
    // Declares the options on app and adds the note on what the protection is worth to its
    // footer.
    void AddTo(CLI::App& app);

    // After parsing (and after a profile's fields are in settings): takes the passwords
    // the options did not give from FOLIMER_USER_PASSWORD / FOLIMER_OWNER_PASSWORD, lets
    // --key-length choose RC4, makes a random owner password for --allow when none is
    // given, and checks that the options make sense together. Returns "" and fills
    // settings.Protection and settings.Encryption, or says what is wrong (never quoting a
    // password).
    std::string Finish(const CLI::App& app, TConvertSettings& settings);

    // What the user should know once about the settings Finish made ("" for nothing).
    const std::string& Notice() const { return notice_; }

  private:
    std::string user_, owner_, allow_, notice_;
    int keyLength_ = 128;
};
