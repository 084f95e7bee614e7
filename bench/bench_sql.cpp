// Report database: time to store a duplicate report of 100,000 file rows
// (50,000 sets of two files) into an SQLite database through its ODBC driver,
// and to load it back. The database file is made in a temporary directory.
#include "SCA_DupFile.h"
#include "SCA_DupReport.h"
#include "SCA_DupSet.h"
#include "SCA_SqlManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    // The count should be even, as files / 2 sets of two are built: 100000 gives 50,000 sets. A
    // first argument that is not a number makes std::stoul throw.
    const SCA_ULONG files = argc > 1 ? static_cast<SCA_ULONG>(std::stoul(argv[1])) : 100000;
    // Must be a writable array, since mkdtemp replaces the X's in place with the name it creates.
    char dir[] = "/tmp/pelmr-bench-sql-XXXXXX";
    if (!mkdtemp(dir))
        return std::printf("cannot make a temporary directory\n"), 1;
    std::string source = std::string("Driver=SQLite3;Database=") + dir + "/bench.db";

    SCA_DupReport report(nullptr, nullptr, nullptr);
    report.SetHostName("bench-host");
    report.SetDate("2024/05/01");
    report.SetTime("10:00:00");
    // Paths are registered before any file refers to one; the files below use path ids 0 to 999,
    // one for each of these 1,000 folders.
    for (SCA_ULONG d = 0; d < 1000; ++d)
        report.GetPathHash()->GetPathId(("/srv/share/projects/p" + std::to_string(d) + "/src").c_str());
    report.GetUserList()->AddUser("owner", nullptr);
    for (SCA_ULONG s = 0; s < files / 2; ++s) {
        SCA_DupSet* set = nullptr;
        report.AddSet(&set);
        set->SetFileSize(4096 + s);
        set->SetDiskSpace(2 * (4096 + s));
        for (SCA_ULONG f = 0; f < 2; ++f) {
            SCA_DupFile* file = nullptr;
            set->AddFile(SCA_NONE, &file);
            file->SetName(("document_" + std::to_string(s) + "_copy" + std::to_string(f) + ".pdf").c_str());
            // Puts the two copies of a set in different folders: for s = 995 the ids are 995 and
            // 1002 % 1000 = 2.
            file->SetPathId((s + f * 7) % 1000);
            file->SetUserId(0);
            file->SetModificationDate(133600000000000000ull + s * 10000000ull);
            file->SetCreationDate(133500000000000000ull);
            file->SetAccessDate(133700000000000000ull);
            // The first copy gets 0 and the second 1, so the stored rows hold both values.
            file->SetSelected(f);
            report.AddTotalFiles();
        }
        set->SetOriginalFile(set->GetFileList()->GetHead()->element);
        // The totals are counted here by hand: each set adds two files, one set and one duplicate,
        // the copy beyond the original.
        report.AddDupSets();
        report.AddDupFiles();
    }

    SCA_SqlManager manager(nullptr, nullptr, nullptr);
    char error[1024];
    if (!manager.Connect(source.c_str(), nullptr, nullptr, error, sizeof(error)))
        return std::printf("cannot open the database: %s\n", error), 1;

    // The clock starts after Connect, so opening the database is not part of the save time.
    auto t0 = std::chrono::steady_clock::now();
    SCA_ULONG id = SCA_NONE;
    if (!report.Save(&manager, nullptr, &id))
        return std::printf("save failed\n"), 1;
    double save = Seconds(t0);

    // Loading into a new, empty report means the set count checked at the end comes from the
    // database.
    SCA_DupReport back(nullptr, nullptr, nullptr);
    t0 = std::chrono::steady_clock::now();
    if (!back.Load(&manager, nullptr, id))
        return std::printf("load failed\n"), 1;
    double load = Seconds(t0);

    std::printf("SQLite report database, %u file rows in %u sets:\n", files, files / 2);
    std::printf("  save  %8.3f s  (%.0f file rows/s)\n", save, files / save);
    std::printf("  load  %8.3f s  (%.0f file rows/s)\n", load, files / load);
    // Disconnect comes before the directory holding the database file is deleted.
    manager.Disconnect();
    std::filesystem::remove_all(dir);
    // The exit code compares only the number of sets, not their contents.
    return back.GetDupSetCount() == files / 2 ? 0 : 1;
}
