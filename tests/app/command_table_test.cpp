// Every command of every feature's table, as the window mounts them: its
// text is in both language files, and no two commands share an id or a
// shortcut.
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_window.h"
#include "app_test_support.h"

namespace {

// Takes what stands before the first '=' of each line as a key, so "a = b = c" gives "a". A file
// that cannot be opened gives an empty set and no error here; the size check in the test catches
// that.
std::set<std::string> LanguageKeys(const std::string& Name) {
    std::set<std::string> Keys;
    std::ifstream In(RuntimePath() + "language/" + Name);
    for (std::string Line; std::getline(In, Line);) {
        if (Line.empty() || Line[0] == '#') continue;
        const auto Equals = Line.find('=');
        if (Equals == std::string::npos) continue;
        // Only blanks at the end are cut: indentation or a tab stays part of the key and would
        // make a lookup miss.
        std::string Key = Line.substr(0, Equals);
        while (!Key.empty() && Key.back() == ' ') Key.pop_back();
        Keys.insert(Key);
    }
    return Keys;
}

}  // namespace

TEST(CommandTables, EveryCommandHasItsTextsAndAShortcutOfItsOwn) {
    QTemporaryDir ConfigDir;
    ASSERT_TRUE(ConfigDir.isValid());
    qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
    TScriptedUserInterface Ui;
    TApplicationForm Form(RuntimePath(), {}, &Ui);

    const std::pair<const char*, std::set<std::string>> Languages[] = {
        {"default.lng", LanguageKeys("default.lng")}, {"en.lng", LanguageKeys("en.lng")}};
    // Stops the test here if a file was not read, instead of failing once for every command below.
    for (const auto& [Name, Keys] : Languages) ASSERT_GT(Keys.size(), 100u) << Name;

    std::set<std::string> Ids;
    std::map<std::string, std::string> Shortcuts;  // shortcut -> the command that has it
    std::size_t Rows = 0;
    for (const auto& Table : Form.CommandTables()) {
        EXPECT_FALSE(Table->Rows.empty()) << Table->Feature;
        for (const TCommand& Row : Table->Rows) {
            ++Rows;
            // Ids outlives the loop over the tables, so a clash between two features is found too.
            EXPECT_TRUE(Ids.insert(Row.Id).second) << "two commands are called " << Row.Id;
            EXPECT_TRUE(Form.Command(Row.Id)) << Row.Id << " has no action";
            EXPECT_TRUE(Row.Run) << Row.Id << " does nothing";
            for (const auto& [Name, Keys] : Languages)
                EXPECT_TRUE(Keys.count(Row.TextKey)) << Row.Id << ": " << Row.TextKey << " is not in " << Name;
            for (const QKeySequence& Key : Row.Shortcuts) {
                const std::string Text = Key.toString(QKeySequence::PortableText).toStdString();
                // emplace keeps the first owner, so At->second names the earlier command in the
                // message. A row listing one shortcut twice clashes with itself.
                const auto [At, New] = Shortcuts.emplace(Text, Row.Id);
                EXPECT_TRUE(New) << Text << " belongs to both " << At->second << " and " << Row.Id;
            }
        }
    }
    // Without this, a window that mounted no tables would pass with nothing checked.
    EXPECT_GT(Rows, 40u);
}
