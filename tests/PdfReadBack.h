// Reading back what the writer produced: objects by number, the references between them,
// stream data inflated. The writer ends every line with CR LF, so objects are found by
// "\r\nN 0 obj\r\n".
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestUtil.h"

namespace testutil {

// The file as qpdf shows it, streams uncompressed, without its creation date and
// identifier: what two runs of the same settings must agree on.
inline std::string Normalized(const std::filesystem::path& pdf) {
    const std::string qdf =
        Run({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), "-"}).out;
    std::istringstream in(qdf.substr(0, qdf.rfind("\ntrailer")));
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.find("/CreationDate") == std::string::npos) out += line + "\n";
    return out;
}

// The text of object n, from "n 0 obj" up to (not including) its "endobj";
// "<object n missing>" when the file has no such object.
inline std::string ObjectText(const std::string& pdf, int n) {
    const std::string head = "\r\n" + std::to_string(n) + " 0 obj\r\n";
    const size_t at = pdf.find(head);
    if (at == std::string::npos) return "<object " + std::to_string(n) + " missing>";
    return pdf.substr(at + 2, pdf.find("endobj", at) - at - 2);
}

// The object numbers in the order the objects stand in the file.
inline std::vector<int> ObjectOrder(const std::string& pdf) {
    std::vector<int> order;
    const std::regex re("(?:^|\r\n)([0-9]+) 0 obj\r\n");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), re); it != std::sregex_iterator();
         ++it)
        order.push_back(std::stoi((*it)[1]));
    return order;
}

// The number of the object whose text holds needle; 0 when none does.
inline int ObjectNumberOf(const std::string& pdf, const std::string& needle) {
    const size_t at = pdf.find(needle);
    if (at == std::string::npos) return 0;
    const size_t obj = pdf.rfind(" 0 obj\r\n", at);
    const size_t line = pdf.rfind("\n", obj);
    return std::stoi(pdf.substr(line + 1, obj - line - 1));
}

// The object number that a key refers to in the text, e.g. "/AcroForm " -> 12; 0 when the
// key is absent.
inline int Reference(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    return at == std::string::npos ? 0 : std::stoi(text.substr(at + key.size()));
}

// Inflates zlib data with zlib itself; "<inflate failed>" unless the data is one whole
// zlib stream with nothing after it.
inline std::string Inflate(const std::string& compressed) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "<inflate failed>";
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    int rc = Z_OK;
    while (rc == Z_OK) {
        char buf[65536];
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // truncated
    }
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? out : "<inflate failed>";
}

// A word of pdftotext -bbox: its text and left and right edges.
struct Word {
    std::string Text;
    double XMin, XMax;
};

// The words line by line from the top, each line from the left (pdftotext lists them in
// its own reading order, which may take the lines of a page as columns).
inline std::vector<Word> Words(const std::filesystem::path& pdf) {
    const std::string bbox = Run({"pdftotext", "-bbox", pdf.string(), "-"}).out;
    const std::regex re(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    std::vector<std::pair<double, Word>> found;
    for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), re); it != std::sregex_iterator();
         ++it)
        found.push_back({std::round(std::stod((*it)[2])),
                         {(*it)[4], std::stod((*it)[1]), std::stod((*it)[3])}});
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.XMin < b.second.XMin;
    });
    std::vector<Word> words;
    for (const auto& [y, w] : found) words.push_back(w);
    return words;
}

// A word of pdftotext -bbox with its whole box (points from the page's top left) and the
// page it stands on (from 0).
struct WordBox {
    std::string Text;
    size_t Page;
    double XMin, YMin, XMax, YMax;
};
// The words in pdftotext's order, with the size of each page.
inline std::vector<WordBox> WordBoxes(const std::filesystem::path& pdf,
                                      std::vector<std::pair<double, double>>* pageSizes = nullptr) {
    const std::string bbox = Run({"pdftotext", "-bbox", pdf.string(), "-"}).out;
    const std::regex page(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<WordBox> words;
    size_t pages = 0;
    std::istringstream in(bbox);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, page)) {
            ++pages;
            if (pageSizes) pageSizes->emplace_back(std::stod(m[1]), std::stod(m[2]));
        } else if (std::regex_search(line, m, word) && pages > 0) {
            words.push_back({m[5], pages - 1, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                             std::stod(m[4])});
        }
    }
    return words;
}

// Every font of the file embedded, as pdffonts lists them (emb is the fifth column from
// the end); the number of fonts listed.
inline int EmbeddedFonts(const std::filesystem::path& pdf, std::string& notEmbedded) {
    std::istringstream lines(Run({"pdffonts", pdf.string()}).out);
    std::string line;
    int listed = 0;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2) continue;
        std::istringstream in(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(in), {}};
        if (w.size() < 5 || w[w.size() - 5] != "yes") notEmbedded += line + "\n";
        ++listed;
    }
    return listed;
}

}  // namespace testutil
