// Writes a small PDF of text: a standard font, a TrueType face and, when a Chinese face is
// installed, a line of Chinese through the Unicode variant of the face.
#include <cstdio>
#include <exception>
#include <string>

#include "pdf/PDF.h"

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "hello.pdf";
    try {
        TPDFDocument doc;
        doc.SetFileName(out);
        doc.SetCompression(ctFlate);
        doc.DocumentInfo().Title = "Vellary example";
        doc.BeginDoc();
        TPDFPage* page = doc.CurrentPage();
        page->SetActiveFont("Helvetica", 0, 18, 0);
        page->TextOut(40, 40, 0, "Hello from Vellary (standard Helvetica)");
        page->SetActiveFont("DejaVu Sans", 0, 14, 0);
        page->TextOut(40, 80, 0, "DejaVu Sans, embedded as a subset: caf\xE9 \x93quoted\x94");
        page->SetActiveFont("Liberation Serif", fsBold | fsItalic, 14, 0);
        page->TextOut(40, 110, 0, "Liberation Serif bold italic");
        page->SetActiveFont("宋体", 0, 16, 134);  // face names are UTF-8; the text is GBK
        page->TextOut(40, 150, 0, "GBK text: \xD6\xD0\xCE\xC4 and ASCII");
        doc.NewPage();
        doc.CurrentPage()->SetActiveFont("Times", fsItalic, 24, 0);
        doc.CurrentPage()->TextOut(40, 40, 0, "Second page");
        doc.EndDoc();
        std::printf("%s\n", out.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vellary_example: %s\n", e.what());
        return 1;
    }
    return 0;
}
