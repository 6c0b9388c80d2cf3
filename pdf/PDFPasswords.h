// Passwords as the standard security handler's revisions take them. Revisions 2 to 4 (RC4
// and AES-128) digest at most 32 bytes of PDFDocEncoding, so a reader that encodes what
// its user types the same way finds the key; revision 6 (AES-256) takes UTF-8 prepared with
// SASLprep (RFC 4013) and cut to 127 bytes. Both take the password as UTF-8 text.
#pragma once

#include <string>
#include <string_view>

// Returns "" and sets bytes to the PDFDocEncoding of the UTF-8 password, or says why it
// cannot serve: not UTF-8, a character PDFDocEncoding lacks, or more than 32 bytes.
std::string PdfDocEncodedPassword(std::string_view utf8, std::string& bytes);

// Returns "" and sets bytes to the SASLprep form of the UTF-8 password cut to 127 bytes,
// or says why SASLprep refuses it (not UTF-8, a prohibited or unassigned character).
std::string SaslPreparedPassword(std::string_view utf8, std::string& bytes);
