// Real metafiles through the reader, every typed view and the device context: the shared
// corpus (sound, modelling-tool and deliberately damaged files) and the fuzz seeds and
// crash files of fuzz/corpus/emf.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>

#include "TestUtil.h"
#include "fuzz/FuzzEmf.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// The metafiles of a corpus folder; anything else left beside them (a PDF written next to
// its metafile, say) is not part of the corpus.
std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".emf")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> Bytes(const fs::path& p) {
    const std::string s = testutil::ReadFile(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

struct CorpusFolder {
    const char* name;
    size_t files;  // as the corpus describes itself
    bool damaged;  // files may be refused as a whole
};

class EmfCorpus : public testing::TestWithParam<CorpusFolder> {};

TEST_P(EmfCorpus, EveryFileReadsAndReplaysWithinItsBounds) {
    const CorpusFolder& c = GetParam();
    const fs::path dir = testutil::CorpusDir() / "emf" / c.name;
    FOLIMER_NEED_CORPUS_FILE(dir);
    const std::vector<fs::path> files = FilesIn(dir);
    EXPECT_EQ(files.size(), c.files) << dir;
    size_t refused = 0, cut = 0, records = 0, viewRefused = 0;
    for (const fs::path& file : files) {
        try {
            const EmfFile f = EmfFile::Load(file.string());
            EmfReplayCounts counts;
            EXPECT_EQ(ReplayEmf(f, &counts), 0) << file;
            EXPECT_GE(f.Records().size(), 1u) << file;
            viewRefused += counts.refused;
            if (!f.Problem().empty()) {
                ++cut;
                if (!c.damaged) ADD_FAILURE() << file << ": " << f.Problem();
            }
            records += f.Records().size();
        } catch (const EMetafileError& e) {
            ++refused;
            EXPECT_TRUE(c.damaged) << e.what();
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
    }
    std::cout << "[ corpus   ] " << c.name << ": " << files.size() << " files, " << records
              << " records, " << refused << " refused whole, " << cut << " cut short, "
              << viewRefused << " records refused by their typed view\n";
}

INSTANTIATE_TEST_SUITE_P(Folders, EmfCorpus,
                         testing::Values(CorpusFolder{"emf", 185, false},
                                         CorpusFolder{"emf-ea", 21, false},
                                         CorpusFolder{"emf-corrupted", 21, true}),
                         [](const testing::TestParamInfo<CorpusFolder>& folder) {
                             std::string name;
                             for (const char* p = folder.param.name; *p; ++p)
                                 name += *p == '-' ? '_' : *p;
                             return name;
                         });

// The record types the corpus holds, most frequent first: which families the converter
// meets in practice. Printed for the record; the checks are that the walk saw the
// families every office metafile has.
TEST(EmfCorpusTable, RecordTypesOfTheSoundFiles) {
    const fs::path root = testutil::CorpusDir() / "emf";
    FOLIMER_NEED_CORPUS_FILE(root / "emf");
    EmfReplayCounts counts;
    std::map<uint32_t, size_t> filesWith;
    for (const char* folder : {"emf", "emf-ea"})
        for (const fs::path& file : FilesIn(root / folder)) {
            EmfReplayCounts one;
            ASSERT_EQ(ReplayEmf(EmfFile::FromMemory(Bytes(file), file.string()), &one), 0) << file;
            for (const auto& [type, n] : one.records) {
                counts.records[type] += n;
                ++filesWith[type];
            }
            counts.refused += one.refused;
        }
    std::vector<std::pair<size_t, uint32_t>> byCount;
    size_t total = 0;
    for (const auto& [type, n] : counts.records) {
        byCount.push_back({n, type});
        total += n;
    }
    std::sort(byCount.rbegin(), byCount.rend());
    std::cout << "[ corpus   ] " << total << " records, " << counts.refused
              << " refused by their typed view\n";
    for (const auto& [n, type] : byCount)
        std::cout << "[ corpus   ] " << std::left << std::setw(28) << EmfRecordName(type)
                  << std::right << std::setw(9) << n << " in " << filesWith[type] << " files\n";
    for (uint32_t type : {EMR_HEADER, EMR_EOF, EMR_SELECTOBJECT, EMR_SAVEDC, EMR_RESTOREDC})
        EXPECT_GT(counts.records[type], 0u) << EmfRecordName(type);
    EXPECT_EQ(counts.records[EMR_HEADER], 185u + 21u);
}

// Seeds and crash files of the fuzz target, replayed as ordinary cases (and under the
// sanitizers in CI).
TEST(EmfFuzzReplay, SeedsHoldTheInvariants) {
    const std::vector<fs::path> files = FilesIn(fs::path(FOLIMER_SOURCE_DIR) / "fuzz/corpus/emf");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        const std::vector<uint8_t> data = Bytes(file);
        EXPECT_EQ(FuzzEmf(data.data(), data.size()), 0) << file;
    }
}

}  // namespace
