#include "ProtectionOptions.h"

#include <cstdlib>

#include "DocumentProtection.h"

namespace {

// The password of option, else of the environment variable; an empty one is refused, as
// a file "protected" by it would open for anyone.
std::string TakePassword(const CLI::App& app, const char* option, const std::string& given,
                         const char* variable, std::string& password) {
    if (app.count(option) > 0) {
        if (given.empty())
            return std::string(option) + " is empty; give a password, or leave the option out";
        password = given;
        return "";
    }
    const char* value = std::getenv(variable);
    if (value == nullptr) return "";
    if (*value == '\0')
        return std::string(variable) + " is set but empty; give a password, or unset it";
    password = value;
    return "";
}

}  // namespace

void TCliProtection::AddTo(CLI::App& app) {
    const char* group = "Protection";
    app.add_option("--user-password", user_,
                   "Password needed to open the PDF (or FOLIMER_USER_PASSWORD, which keeps it "
                   "out of the process list); never empty")
        ->type_name("TEXT")
        ->group(group);
    app.add_option("--owner-password", owner_,
                   "Password that lifts the restrictions of --allow (or "
                   "FOLIMER_OWNER_PASSWORD); without it the user password does, and with "
                   "--allow a random one nobody knows is made")
        ->type_name("TEXT")
        ->group(group);
    app.add_option("--key-length", keyLength_,
                   "Protect with RC4 of this key length in bits (as --encryption rc4-40 or "
                   "rc4-128); 128 writes PDF 1.4")
        ->capture_default_str()
        ->check(CLI::IsMember({40, 128}).description(""))
        ->type_name("40|128")
        ->group(group);
    app.add_option("--allow", allow_,
                   "What readers without the owner password may do, comma-separated: print "
                   "(low quality except with 40-bit RC4), print-high (print at full quality), "
                   "modify, copy, annotate, fill, extract, assemble, or none (default: "
                   "everything). 40-bit RC4 knows only print, modify, copy and annotate")
        ->type_name("LIST")
        ->group(group);
    app.footer(app.get_footer() +
               "\n\nProtection: a password encrypts the PDF with AES-256 (PDF 2.0) unless "
               "--encryption\nor --key-length says otherwise. Passwords are taken as typed "
               "(UTF-8); RC4 and\nAES-128 passwords must fit PDFDocEncoding in 32 bytes. RC4 "
               "keeps honest readers honest;\nit is NOT strong secrecy and can be broken. The "
               "permissions of --allow are only\nhonoured by readers that choose to.");
}

std::string TCliProtection::Finish(const CLI::App& app, TConvertSettings& convert) {
    TProtectionSettings& settings = convert.Protection;
    settings = TProtectionSettings{};
    notice_.clear();
    std::string refusal =
        TakePassword(app, "--user-password", user_, "FOLIMER_USER_PASSWORD", settings.UserPassword);
    if (refusal.empty())
        refusal = TakePassword(app, "--owner-password", owner_, "FOLIMER_OWNER_PASSWORD",
                               settings.OwnerPassword);
    if (!refusal.empty()) return refusal;

    const bool keyLengthGiven = app.count("--key-length") > 0;
    const bool encryptionGiven = app.count("--encryption") > 0;
    if (keyLengthGiven && encryptionGiven)
        return "--key-length chooses RC4; give either it or --encryption";
    if (keyLengthGiven)
        convert.Encryption =
            keyLength_ == 40 ? TProtectionMethod::Rc4_40 : TProtectionMethod::Rc4_128;

    const bool restricting = app.count("--allow") > 0;
    if (!settings.Enabled()) {
        if (restricting || keyLengthGiven || encryptionGiven)
            return "--allow, --encryption and --key-length need a password (--user-password "
                   "or --owner-password)";
        return "";
    }
    for (const std::string* password : {&settings.UserPassword, &settings.OwnerPassword}) {
        if (password->empty()) continue;
        const std::string why = PasswordRefusal(*password, convert.Encryption);
        if (!why.empty())
            return (password == &settings.UserPassword ? "user password: " : "owner password: ") +
                   why;
    }
    if (restricting) {
        refusal = ParsePermissionList(allow_, settings.Allowed);
        if (refusal.empty()) refusal = PermissionRefusal(settings.Allowed, convert.Encryption);
        if (!refusal.empty()) return "--allow: " + refusal;
        // A reader who knows the user password would then also know the owner password
        // and could lift every restriction.
        if (!settings.OwnerPassword.empty() && settings.OwnerPassword == settings.UserPassword)
            return "--allow needs an owner password that differs from the user password";
        if (settings.OwnerPassword.empty()) {
            settings.OwnerPassword = RandomOwnerPassword();
            notice_ =
                "--allow without an owner password: a random one was made, so nobody can lift "
                "the restrictions";
        }
    }
    return "";
}
