/*
 * Tests dialog bases and helpers: a folder dialog whose choice comes from a scripted shell, a
 * modeless dialog that clears its owner's pointer when it closes, the resource id tables, file
 * helpers that test paths and delete trees, and the texts for shell launch errors and version info
 * fields. In these tests CScopedShell routes prompts and folder choices to the shell it is given
 * for its scope.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/TempDir.h"
#include "ui/FileUtilities.h"
#include "ui/FolderDialog.h"
#include "ui/KVResourceTable.h"
#include "ui/ModelessDialog.h"
#include "ui/VersionInfoText.h"

namespace {

TEST(FolderDialog, TakesTheChosenFolderAndEmptiesTheOldResult) {
  CTempDir dir;
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CFolderDialog dialog(kNoWindow, "Select target folder", "");
  // The chooser then starts at the current working folder, as folderStarts records.
  dialog.UseCurrentDirectory();
  shell.QueueChoice(dir.Path());
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(dialog.GetFolderPath(), dir.Path());
  EXPECT_EQ(shell.folderStarts, std::vector<std::string>{std::filesystem::current_path().string()});
  shell.QueueChoice(std::nullopt);
  // A cancelled choice returns 2 and empties the path left by the earlier run.
  EXPECT_EQ(dialog.DoModal(), 2);
  EXPECT_EQ(dialog.GetFolderPath(), "");
  shell.QueueChoice(dir.File("not-a-folder"));
  // A chosen path that is not a folder is refused like a cancel.
  EXPECT_EQ(dialog.DoModal(), 2);
  // Headless runs choose nothing.
  CHeadlessShell headless;
  CScopedShell quiet(headless);
  EXPECT_EQ(dialog.DoModal(), 2);
}

class CLimitDialog : public CModelessDialog {
 public:
  CLimitDialog(IEventLoop& loop, CLimitDialog** owner) : CModelessDialog(loop, 200, owner) {}
  bool valid = true;
  int exchanges = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    ++exchanges;
    // Only the saving direction can fail, so filling the controls always passes.
    if (pDX->m_bSaveAndValidate && !valid) pDX->FailWith(1, "bad");
  }
};

TEST(ModelessDialog, ClosesItselfAndClearsTheOwnersPointer) {
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CLimitDialog* dialog = nullptr;
  // The dialog gets the address of the test's pointer to it, and when it closes it sets that
  // pointer to null.
  dialog = new CLimitDialog(loop, &dialog);
  dialog->valid = false;
  dialog->ExecuteCommand(IDOK);  // failing exchange: stays open
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsWindow());
  dialog->ExecuteCommand(IDCANCEL);  // Escape: no exchange
  EXPECT_EQ(dialog, nullptr);

  CLimitDialog* second = nullptr;
  second = new CLimitDialog(loop, &second);
  // A close message ends the dialog the same way.
  second->SendMessage(WM_CLOSE);
  EXPECT_EQ(second, nullptr);
}

TEST(KVResourceTable, EachKindKnowsOnlyItsOwnIds) {
  EXPECT_EQ(ResourceColors().size(), 24u);
  EXPECT_EQ(ResourcePens().size(), 13u);
  EXPECT_EQ(ResourceBrushes().size(), 18u);
  EXPECT_EQ(ResourceFonts().size(), 11u);
  EXPECT_EQ(ResourceCursors().size(), 3u);
  // 1545 is a brush id but not a pen id, and 1552 a pen id but not a brush id. Id 2 is a color but
  // not a font, and 83 is not a cursor.
  EXPECT_EQ(FindResourcePen(1545), nullptr);
  EXPECT_NE(FindResourceBrush(1545), nullptr);
  EXPECT_EQ(FindResourceBrush(1552), nullptr);
  EXPECT_EQ(FindResourcePen(1552)->value, 0xFFFFFFu);
  EXPECT_EQ(FindResourceFont(2), nullptr);
  EXPECT_NE(FindResourceColor(2), nullptr);
  EXPECT_EQ(FindResourceCursor(83), nullptr);
  // Ids 1537 to 1544 name a color, a pen and a brush that share one value.
  for (uint32_t id = 1537; id <= 1544; ++id) {
    EXPECT_EQ(FindResourcePen(id)->value, FindResourceColor(id)->value) << id;
    EXPECT_EQ(FindResourceBrush(id)->value, FindResourceColor(id)->value) << id;
  }
  EXPECT_EQ(FindResourceColor(1537)->value, 0x0000FFu);
  const SFontResource* title = FindResourceFont(1793);
  EXPECT_STREQ(title->faceName, "Times New Roman");
  EXPECT_EQ(title->height, 42);
  EXPECT_EQ(title->weight, 700);
}

TEST(FileUtilities, DeletesATreeWithoutFollowingLinks) {
  namespace fs = std::filesystem;
  CTempDir dir;
  fs::create_directories(dir.File("tree/sub"));
  fs::create_directories(dir.File("outside"));
  std::ofstream(dir.File("tree/ro.txt")) << "x";
  std::ofstream(dir.File("tree/sub/a.txt")) << "x";
  std::ofstream(dir.File("outside/keep.txt")) << "x";
  fs::permissions(dir.File("tree/ro.txt"), fs::perms::owner_read);
  fs::create_directory_symlink(dir.File("outside"), dir.File("tree/link"));
  EXPECT_TRUE(PathExists(dir.File("tree/*.txt")));
  EXPECT_FALSE(PathExists(dir.File("tree/*.map")));
  // Root can write a read-only file, so this check counts only for other users.
  EXPECT_FALSE(IsFileWritable(dir.File("tree/ro.txt")) && getuid() != 0);
  // Deletion reports nonzero on success and removes the read-only file and the link without
  // entering it, so outside keeps its file.
  EXPECT_NE(DeleteDirectoryTree(dir.File("tree").c_str()), 0);
  EXPECT_FALSE(fs::exists(dir.File("tree")));
  EXPECT_TRUE(fs::exists(dir.File("outside/keep.txt")));
  // A tree that is already gone gives 0.
  EXPECT_EQ(DeleteDirectoryTree(dir.File("tree").c_str()), 0);
  EXPECT_TRUE(IsDotOrDotDot(".."));
  EXPECT_FALSE(IsDotOrDotDot("..a"));
  EXPECT_EQ(GetModuleFolder().back(), '/');
  EXPECT_EQ(GetModuleFileTitle(), "test_ui");
}

TEST(FileUtilities, LaunchErrorsAreShownWithTheirCode) {
  CScriptedShell shell;
  CScopedShell scoped(shell);
  // Each prompt is a warning captioned with the code, and its text is followed by the path on a
  // new line. Code 1 falls to the unknown text.
  ShowShellExecuteError(2, "/data/a.map");
  ShowShellExecuteError(1, "x");
  ASSERT_EQ(shell.prompts.size(), 2u);
  EXPECT_EQ(shell.prompts[0].caption, "Code 2");
  EXPECT_EQ(shell.prompts[0].text, "File was not found.\n/data/a.map");
  EXPECT_EQ(shell.prompts[0].kind, EPromptKind::eWarning);
  EXPECT_EQ(shell.prompts[1].text, "Unknown Error.\nx");
}

}  // namespace

namespace {

TEST(VersionInfoText, FlagsTypesAndSubtypes) {
  EXPECT_EQ(GetFileFlagsText(0x3), "VS_FF_DEBUG | VS_FF_PRERELEASE");
  // Bits without a name print in hex before the named ones, and no bits at all print as "0".
  EXPECT_EQ(GetFileFlagsText(0x41), "0x40 | VS_FF_DEBUG");
  EXPECT_EQ(GetFileFlagsText(0), "0");
  EXPECT_STREQ(GetFileOSName(0x40004), "VOS_NT_WINDOWS32");
  EXPECT_STREQ(GetFileOSName(0x40001), "Unknown FileOS");
  EXPECT_STREQ(GetFileTypeName(7), "VFT_STATIC_LIB");
  EXPECT_STREQ(GetFileTypeName(6), "Unknown FileType");
  // Subtype names depend on the type: 11 is named under type 3 and 3 under type 4.
  EXPECT_EQ(GetFileSubtypeText(3, 11), "FileSubtype: VFT2_DRV_INPUTMETHOD");
  EXPECT_EQ(GetFileSubtypeText(4, 0), "Unknown FileSubtype: 0");
  EXPECT_EQ(GetFileSubtypeText(4, 3), "FileSubtype: VFT2_FONT_TRUETYPE");
  // Under type 1, a zero subtype gives nothing and any other prints in hex after a comma.
  EXPECT_EQ(GetFileSubtypeText(1, 0), "");
  EXPECT_EQ(GetFileSubtypeText(1, 0x1f), ", FileSubtype: 1f");
}

}  // namespace
