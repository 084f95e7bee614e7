// Duplicate sets and files: ids, sorting, the file list's walk, the selection
// operations and the action texts.
#include "SCA_DupSet.h"
#include "SPP_PathHash.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A set whose files lie in the given directories with the given
// modification times; ids 0, 1, 2 ... in that order.
struct SetFixture {
    // A file stores a path id, not a directory text. Location searches and action texts therefore
    // need this same hash to turn the id back into a directory.
    SPP_PathHash paths;
    SCA_DupSet set;

    SetFixture(const std::vector<std::pair<std::string, SCA_UINT64>>& files)
    {
        int n = 0;
        for (const auto& [dir, time] : files) {
            SCA_DupFile* f = nullptr;
            // An EXPECT is used because the ASSERT macros return from the function, which a
            // constructor does not allow. SCA_NONE makes the set number the files itself.
            EXPECT_EQ(set.AddFile(SCA_NONE, &f), 1);
            f->SetPathId(paths.GetPathId(dir.c_str()));
            f->SetName(("file" + std::to_string(n++) + ".txt").c_str());
            f->SetModificationDate(time);
        }
    }
    SCA_DupFile* File(SCA_ULONG id)
    {
        SCA_DupFile* f = nullptr;
        // The pointer stays null when the id is unknown, so a test that dereferences the result
        // must ask for an id it has added.
        EXPECT_EQ(set.GetFile(id, &f), 1);
        return f;
    }
    std::vector<SCA_ULONG> Order()
    {
        // Ids in list order, which sorting changes. Selected below goes by id instead, so its
        // result does not depend on the last sort.
        std::vector<SCA_ULONG> ids;
        for (SCA_DupFileItem& item : *set.GetFileList())
            ids.push_back(item.id);
        return ids;
    }
    std::vector<int> Selected()
    {
        std::vector<int> flags;
        // This needs ids without gaps from 0 up to the file count, which holds as long as files
        // come from the constructor alone.
        for (SCA_ULONG id = 0; id < set.GetFileCount(); ++id)
            flags.push_back(File(id)->GetSelected());
        return flags;
    }
};

TEST(SCA_DupFile, RecordStaysSmall)
{
    // A million-file report keeps one of these per file.
    EXPECT_LE(sizeof(SCA_DupFile), 88u);
}

TEST(SCA_DupFile, NameCopyAndEmptyName)
{
    SCA_DupFile f;
    EXPECT_EQ(f.GetFileId(), SCA_NONE);
    EXPECT_EQ(f.GetPathId(), SCA_NONE);
    EXPECT_EQ(f.GetName(), nullptr);
    std::string name = "a b";
    f.SetName(name.c_str());
    // Changing the caller's text afterwards shows that the record holds its own copy.
    name[0] = 'x';
    EXPECT_STREQ(f.GetName(), "a b");
    // The new name is the record's own buffer here. SetName must not free or overwrite the old
    // text before it has copied it.
    f.SetName(f.GetName());
    EXPECT_STREQ(f.GetName(), "a b");
    f.SetName("");
    // An empty name is kept as null and not as "", so users of GetName have to be ready for null.
    EXPECT_EQ(f.GetName(), nullptr);
}

TEST(SCA_DupSet, FileIdsFollowTheNextFileId)
{
    SCA_DupSet set;
    SCA_DupFile* f = nullptr;
    // A given id moves the set's next id past itself: 5 makes it 6, and the following SCA_NONE
    // call takes 6 and leaves 7.
    ASSERT_EQ(set.AddFile(5, &f), 1);
    EXPECT_EQ(f->GetFileId(), 5u);
    EXPECT_EQ(set.GetNextFileId(), 6u);
    ASSERT_EQ(set.AddFile(SCA_NONE, &f), 1);
    EXPECT_EQ(f->GetFileId(), 6u);
    ASSERT_EQ(set.AddFile(2, &f), 1);
    EXPECT_EQ(f->GetFileId(), 2u);
    // Id 2 lies below the next id and must not pull it back, or ids already handed out would come
    // up again.
    EXPECT_EQ(set.GetNextFileId(), 7u);

    // An existing record takes the list's own numbering, not the set's.
    auto* extra = new SCA_DupFile;
    // This overload takes over a record made by the caller. The list has handed out no id of its
    // own so far, so the file gets 0 although the set stands at 7.
    ASSERT_EQ(set.AddFile(extra), 1);
    EXPECT_EQ(extra->GetFileId(), 0u);
    EXPECT_EQ(set.GetNextFileId(), 7u);
    EXPECT_EQ(set.GetFileCount(), 4u);
    SCA_DupFile* found = nullptr;
    EXPECT_EQ(set.GetFile(0, &found), 1);
    EXPECT_EQ(found, extra);
    EXPECT_EQ(set.GetFile(9, &found), 0);
}

TEST(SCA_DupSet, SortKeepsIdsAndOrdersByModificationTime)
{
    SetFixture s({{"/a", 30}, {"/b", 10}, {"/c", 20}});
    ASSERT_EQ(s.set.SortFiles(0), 1);
    // Mode 0 puts the oldest first: times 10, 20 and 30 belong to ids 1, 2 and 0. Mode 1 gives the
    // reverse order.
    EXPECT_EQ(s.Order(), (std::vector<SCA_ULONG>{1, 2, 0}));
    ASSERT_EQ(s.set.SortFiles(1), 1);
    EXPECT_EQ(s.Order(), (std::vector<SCA_ULONG>{0, 2, 1}));
    EXPECT_EQ(s.set.GetSortMode(), 1u);
    // Sorting relinks the items and must not renumber them, since a file is looked up by its id.
    for (SCA_ULONG id = 0; id < 3; ++id)
        EXPECT_EQ(s.File(id)->GetFileId(), id);
    // The list still appends at its tail after the relink.
    SCA_DupFile* f = nullptr;
    ASSERT_EQ(s.set.AddFile(SCA_NONE, &f), 1);
    EXPECT_EQ(s.Order().back(), f->GetFileId());
}

// "name:id" of every item, head to tail, through a range loop.
std::string WalkFiles(const SCA_DupFileList& list)
{
    std::string out;
    for (SCA_DupFileItem& item : list) {
        if (!out.empty())
            out += ' ';
        // The element needs a name: GetName gives null for an unnamed file, and a std::string
        // cannot be built from null.
        out += std::string(item.element->GetName()) + ':' + std::to_string(item.id);
    }
    return out;
}

// Files of a set appended under given and handed-out ids, then unlinked at
// the head, in the middle and at the tail: each walk sees what is linked, in
// order, and a change made through the loop reaches the file record.
TEST(SCA_DupFileList, RangeLoopFollowsTheLinkedItems)
{
    // The records live on the stack, so the list may link and unlink them but must never delete
    // them. They are declared before the list and so outlive it.
    SCA_DupFile files[5];
    const char* names[] = {"a", "b", "c", "d", "e"};
    SCA_DupFileList list;
    EXPECT_EQ(WalkFiles(list), "");
    for (int i = 0; i < 5; ++i)
        files[i].SetName(names[i]);
    // The given id 7 does not touch the list's own numbering: the four files after it get 0, 1, 2
    // and 3.
    ASSERT_EQ(list.AddItemToTail(&files[0], SCA_ULONG(7)), 1);
    SCA_ULONG id = SCA_NONE;
    for (int i = 1; i < 5; ++i)
        ASSERT_EQ(list.AddItemToTail(&files[i], &id), 1);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(WalkFiles(list), "a:7 b:0 c:1 d:2 e:3");

    // Odd ids become selected. Ids 7, 0 and 1 belong to the first three files, which gives them
    // the flags 1, 0 and 1.
    for (SCA_DupFileItem& item : list)
        item.element->SetSelected(item.id % 2);
    EXPECT_EQ(files[0].GetSelected(), 1);
    EXPECT_EQ(files[1].GetSelected(), 0);
    EXPECT_EQ(files[2].GetSelected(), 1);

    // Each linked file knows its list item, so it can be unlinked without searching the list for
    // it.
    ASSERT_EQ(list.RemoveListItem(files[2].GetListItem()), 1);
    EXPECT_EQ(WalkFiles(list), "a:7 b:0 d:2 e:3");
    ASSERT_EQ(list.RemoveListItem(files[0].GetListItem()), 1);
    ASSERT_EQ(list.RemoveListItem(files[4].GetListItem()), 1);
    EXPECT_EQ(WalkFiles(list), "b:0 d:2");
    // The tail moved back: an append lands after the new last item.
    ASSERT_EQ(list.AddItemToTail(&files[4], SCA_ULONG(9)), 1);
    EXPECT_EQ(WalkFiles(list), "b:0 d:2 e:9");

    list.Clear();
    EXPECT_EQ(WalkFiles(list), "");
}

TEST(SCA_DupSet, SingleFileSet)
{
    SetFixture s({{"/a", 5}});
    EXPECT_EQ(s.set.SortFiles(1), 1);
    EXPECT_EQ(s.set.GetSortMode(), 1u);
    // With one file there is nothing to choose: it becomes the original, and the original is not
    // selected.
    EXPECT_EQ(s.set.SelectNewestDuplicates(), 1);
    EXPECT_EQ(s.set.GetOriginalFile(), s.File(0));
    EXPECT_EQ(s.set.GetSelectedFileCount(), 0u);
}

TEST(SCA_DupSet, NewestAndOldestSelections)
{
    SetFixture s({{"/a", 30}, {"/b", 10}, {"/c", 20}});
    ASSERT_EQ(s.set.SelectNewestDuplicates(), 1);
    // Selecting the newest keeps the oldest, file 1 with time 10, as the original. The second call
    // turns this round and keeps file 0 with time 30, whose earlier selection has to be cleared.
    EXPECT_EQ(s.set.GetOriginalFile(), s.File(1));
    EXPECT_EQ(s.Selected(), (std::vector<int>{1, 0, 1}));
    ASSERT_EQ(s.set.SelectOldestDuplicates(), 1);
    EXPECT_EQ(s.set.GetOriginalFile(), s.File(0));
    EXPECT_EQ(s.Selected(), (std::vector<int>{0, 1, 1}));

    // With equal times the test leaves open which file is kept, but there must be one original,
    // unselected, and one selected duplicate.
    SetFixture equal({{"/a", 7}, {"/b", 7}});
    ASSERT_EQ(equal.set.SelectNewestDuplicates(), 1);
    EXPECT_NE(equal.set.GetOriginalFile(), nullptr);
    EXPECT_EQ(equal.set.GetSelectedFileCount(), 1u);
    EXPECT_EQ(equal.set.GetOriginalFile()->GetSelected(), 0);
}

TEST(SCA_DupSet, InitKeepsFlagsButClearsTheOriginal)
{
    SetFixture s({{"/a", 30}, {"/b", 10}, {"/c", 20}});
    s.File(1)->SetSelected(1);
    s.File(0)->SetSelected(1);
    // File 1, the oldest, becomes the original and loses its flag, as an original must not be
    // selected. File 0 keeps its flag, and file 2 is not newly selected.
    ASSERT_EQ(s.set.Init(nullptr, nullptr), 1);
    EXPECT_EQ(s.set.GetOriginalFile(), s.File(1));
    EXPECT_EQ(s.Selected(), (std::vector<int>{1, 0, 0}));
}

TEST(SCA_DupSet, SelectAllWithoutOriginalSelectsEveryFile)
{
    SetFixture s({{"/a", 1}, {"/b", 2}});
    s.set.SelectNewestDuplicates();
    // Without an original there is no file to spare, so SelectAll takes both; with it in place,
    // one would stay unselected.
    s.set.SetOriginalFile(nullptr);
    s.set.SelectAll();
    EXPECT_EQ(s.set.GetSelectedFileCount(), 2u);
    s.set.UnselectAll();
    EXPECT_EQ(s.set.GetSelectedFileCount(), 0u);
}

TEST(SCA_DupSet, LocationSelections)
{
    SetFixture s({{"/srv/Other", 1}, {"/srv/KEEP/x", 2}, {"/srv/keep", 3}});
    // The text may stand anywhere in the directory, in either case. Files 1 and 2 both match; the
    // first becomes the original, and the other is selected although it lies inside too.
    ASSERT_EQ(s.set.SelectOriginalByLocation(&s.paths, "keep"), 1);
    EXPECT_EQ(s.set.GetOriginalFile(), s.File(1));
    EXPECT_EQ(s.Selected(), (std::vector<int>{1, 0, 1}));

    // No file inside: nothing changes.
    EXPECT_EQ(s.set.SelectOriginalByLocation(&s.paths, "/nowhere"), 0);
    EXPECT_EQ(s.set.GetOriginalFile(), s.File(1));
    EXPECT_EQ(s.Selected(), (std::vector<int>{1, 0, 1}));

    // The first file outside becomes the original; only files inside are selected.
    ASSERT_EQ(s.set.SelectDuplicatesByLocation(&s.paths, "KEEP"), 1);
    EXPECT_EQ(s.set.GetOriginalFile(), s.File(0));
    EXPECT_EQ(s.Selected(), (std::vector<int>{0, 1, 1}));

    // Every file lies under /srv, so none is left outside to serve as the original. The call
    // returns 0 and keeps the earlier choice.
    EXPECT_EQ(s.set.SelectDuplicatesByLocation(&s.paths, "/srv"), 0);
    EXPECT_EQ(s.set.GetOriginalFile(), s.File(0));

    // File 0 is the one match, and at this point it is the unselected original. It is found with 0
    // as the last argument and not with 1.
    EXPECT_EQ(s.set.FindDuplicatesByLocation(&s.paths, "other", 0), 1);
    EXPECT_EQ(s.set.FindDuplicatesByLocation(&s.paths, "other", 1), 0);
}

TEST(SCA_DupSet, FindByExtensionAndName)
{
    SCA_DupSet set;
    const char* names[] = {"Photo.JPG", "noext", "archive.tar.gz", "trailing."};
    for (const char* n : names) {
        SCA_DupFile* f = nullptr;
        set.AddFile(SCA_NONE, &f);
        f->SetName(n);
    }
    // The extension is what follows the last dot, compared without regard to case. For
    // "archive.tar.gz" that is "gz", so "tar" finds nothing.
    EXPECT_EQ(set.FindDuplicatesByExtension("jpg"), 1);
    EXPECT_EQ(set.FindDuplicatesByExtension("GZ"), 1);
    EXPECT_EQ(set.FindDuplicatesByExtension("tar"), 0);
    // An empty extension matches neither the name without a dot nor the one that ends in a dot.
    EXPECT_EQ(set.FindDuplicatesByExtension(""), 0);
    EXPECT_EQ(set.FindDuplicatesByFileName("photo.jpg"), 1);
    // A name has to match in full, extension included, though not in case.
    EXPECT_EQ(set.FindDuplicatesByFileName("photo"), 0);
}

struct ActionCase {
    SCA_ULONG type;
    // Whether the set gets an original before its text is built. The link types name that file in
    // the text and fall back to the bare action word without it.
    bool original;
    const char* text;
    const char* icon;
};

class SCA_DupSetAction : public testing::TestWithParam<ActionCase> {};

TEST_P(SCA_DupSetAction, DescriptionAndIcon)
{
    const ActionCase& c = GetParam();
    SetFixture s({{"/data/keep", 1}, {"/data/dup", 2}});
    s.set.SetActionType(c.type);
    // The value is set for every type, but only the two move types may show it.
    s.set.SetActionValue("/target dir");
    if (c.original)
        s.set.SetOriginalFile(s.File(0));
    char buffer[256];
    EXPECT_EQ(s.set.BuildActionTypeDescr(&s.paths, buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_STREQ(s.set.GetActionTypeIcon(), c.icon);
    // The size bounds the text.
    char small[8];
    s.set.BuildActionTypeDescr(&s.paths, small, sizeof(small));
    // Eight bytes hold seven characters and the terminator, so "Shortcut To: ..." becomes
    // "Shortcu", while "Delete" fits whole.
    EXPECT_EQ(std::string(small), std::string(c.text).substr(0, 7));
}

INSTANTIATE_TEST_SUITE_P(
    Types, SCA_DupSetAction,
    testing::Values(ActionCase{1, true, "Shortcut To: /data/keep/file0.txt", ":/images/link_16px.png"},
                    ActionCase{1, false, "Shortcut", ":/images/link_16px.png"},
                    ActionCase{2, true, "Delete", ":/images/file_delete_16px.png"},
                    ActionCase{3, true, "Move To: /target dir", ":/images/file_move_16px.png"},
                    ActionCase{4, true, "Compress", ":/images/gzip_file_16px.png"},
                    ActionCase{5, true, "Compress and Move To: /target dir", ":/images/gzip_move_16px.png"},
                    ActionCase{6, true, "Hard Link To: /data/keep/file0.txt", ":/images/hard_link_16px.png"},
                    ActionCase{6, false, "Hard Link", ":/images/hard_link_16px.png"},
                    ActionCase{SCA_NONE, true, "None", ":/images/ask_16px.png"}),
    [](const auto& info) {
        // The text built here contains spaces, which gtest does not accept in a test name, so it
        // goes through CaseName first.
        return pelmr_test::CaseName(std::string("type ") + std::to_string(info.param.type) +
                                    (info.param.original ? " with original" : " without original"));
    });

TEST(SCA_DupSet, ClearAllForgetsFilesAndOriginal)
{
    SetFixture s({{"/a", 1}, {"/b", 2}});
    s.set.SelectNewestDuplicates();
    EXPECT_EQ(s.set.ClearAll(), 1);
    EXPECT_EQ(s.set.GetFileCount(), 0u);
    // The original points at one of the set's files, so it has to be dropped together with them or
    // it would be left dangling.
    EXPECT_EQ(s.set.GetOriginalFile(), nullptr);
    EXPECT_EQ(s.set.GetNextFileId(), 0u);
    EXPECT_EQ(s.set.GetFileList()->GetHead(), nullptr);
}

TEST(SCA_DupSet, TextsAreBounded)
{
    SCA_DupSet set;
    set.SetSignature(std::string(300, 'A').c_str());
    // Longer texts are cut without an error: 300 characters become 259 here, and 5000 become 4095
    // for the action value.
    EXPECT_EQ(std::string(set.GetSignature()).size(), 259u);
    set.SetActionValue(std::string(5000, 'b').c_str());
    EXPECT_EQ(std::string(set.GetActionValue()).size(), 4095u);
    // Null clears the value to an empty string, so GetActionValue can be used as text afterwards,
    // unlike the name of an unnamed file.
    set.SetActionValue(nullptr);
    EXPECT_STREQ(set.GetActionValue(), "");
}

} // namespace
