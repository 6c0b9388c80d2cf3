// A fixture with a document generating into memory and its first page at hand.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "pdf/PDF.h"

struct MemoryDocumentFixture : ::testing::Test {
    TPDFDocument doc;
    std::ostringstream out;
    TPDFPage* page = nullptr;

    void Begin(int resolution = 72) {
        doc.SetResolution(resolution);
        doc.OutputStream = &out;
        doc.BeginDoc();
        page = doc.CurrentPage();
    }
    // Ends the document and returns the whole file.
    std::string End() {
        doc.EndDoc();
        return out.str();
    }
};
