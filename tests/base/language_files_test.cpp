// The shipped language files: every key the program asks for has a text in
// both, and the files are plain UTF-8 the table reads as written.
#include "base/translation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Kept by hand and compared with each language file in both directions: a key added here needs a
// line in both files, and a key added to a file needs an entry here. The order and the grouping
// have no effect on the tests. A key listed twice here goes unnoticed, because the comparison
// turns the list into a set.
const std::vector<std::string> ProgramKeys = {
    // main menu
    "menufile", "menunewmachine", "menuclosemachine", "menusavemachine", "menusavemachineas", "menuopenmachine",
    "menuexit", "menusettings", "menulanguage", "menulangslovak", "menulangenglish", "menuabout",
    "menuview", "menuzoomin", "menuzoomout", "menuzoomreset", "menuzoomfit", "menucompactlabels",
    "menulook", "menulookclassic", "menulookmodern", "menulookdark", "menustatenumbers",
    "status_zoom", "status_position", "status_counts", "status_complete", "status_incomplete", "status_nomachine",
    "machine_load_progress",
    // window caption and close question
    "appformcaption", "appformcloseprompt", "qt_language",
    // tool bar
    "toolbarselect", "toolbarnewstate", "toolbarneweventline", "toolbarsnaptogrid", "toolbartestsentence",
    "toolbartestsentenceanimated",
    // context menus
    "statepum_normal_state", "statepum_accept_state", "statepum_accept_end_state", "statepum_fail_end_state",
    "statepum_make_first", "statepum_first_sub", "statepum_fs_rotate_arrow", "statepum_delete",
    "eventpum_edit_symbols", "eventpum_set_radius", "eventpum_rotate", "eventpum_label_display", "eventpum_delete",
    // input boxes
    "rotate_first_state_arrow_caption", "rotate_first_state_arrow_prompt", "rotate_state_event_caption",
    "rotate_state_event_prompt", "set_state_event_radius_caption", "set_state_event_radius_prompt",
    // result of a sentence test
    "machine_test_sentence_caption", "machine_test_sentence_accepted", "machine_test_sentence_refused",
    // New machine dialog
    "newmachineformcaption", "newmachine_instruction", "newmachine_checkbox_binary", "newmachine_checkbox_numbers",
    "newmachine_checkbox_lowercaseletters", "newmachine_checkbox_uppercaseletters",
    "newmachine_checkbox_specialchars", "newmachine_checkbox_assignment", "newmachine_specialcharshint",
    "newmachine_button_create", "newmachine_button_cancel",
    // About box
    "aboutform_caption", "aboutform_appname", "aboutform_copyright", "aboutform_version",
    // overlays
    "msg_error_no_machine", "msg_error_machine_incomplete",
    // transition symbol dialogs
    "new_state_event_caption", "new_state_event_prompt", "new_state_event_symbols_choice",
    "new_state_event_else_choice",
    "new_state_event_exist_error", "new_state_event_no_symbols_available_error",
    "new_state_event_input_empty_error", "new_state_event_input_invalid_error",
    "new_state_event_input_invalid_else_error", "edit_state_event_caption", "edit_state_event_prompt",
    "edit_state_event_error_no_symbols_available", "edit_state_event_error_empty",
    "edit_state_event_error_invalid_characters", "edit_state_event_error_cant_use_all",
    // sentence test
    "machine_determine_sentence_caption", "machine_determine_sentence_prompt",
    "machine_determine_sentence_error_no_machine", "machine_determine_sentence_error_incomplete",
    "machine_determinise_error_too_large",
    "machine_determine_sentence_error_invalid_chars", "anim_remaining_sentence",
    // file commands
    "newmachine_query_caption", "newmachine_query_question", "newmachine_error_caption", "newmachine_error_message",
    "machine_close_caption", "machine_close_prompt", "files_save_dialog_title", "files_open_dialog_title",
    "files_replace_file_prompt", "files_filter_machine_extension_description",
    "files_filter_all_files_ext_description",
    // machine files
    "machine_save_to_file_caption", "machine_save_to_file_error_unwritable", "machine_save_to_file_error_write",
    "machine_load_from_file_caption", "machine_load_from_file_error_not_exists",
    "machine_load_from_file_error_unknow_filetype", "machine_load_from_file_error_data_corruption",
    "machine_load_from_file_error_read",
    // graphic library
    "graphic_lib_file_to_found", "graphic_lib_wrong_format",
    // test files
    "not_enough_memory",
    "test_file_load_caption", "test_file_error_not_exists", "test_file_error_too_large", "test_file_error_read",
    "test_file_error_no_space", "test_file_error_malformed", "test_file_save_caption",
    "test_file_save_error_unwritable", "test_file_save_error_write", "test_file_save_error_line",
    // tests panel and the language at a glance
    "tests_panel_caption", "tests_panel_menu", "tests_panel_add", "tests_panel_delete", "tests_panel_up",
    "tests_panel_down", "tests_panel_paste", "tests_panel_run", "tests_panel_suggest", "tests_panel_coverage",
    "tests_panel_load", "tests_panel_save", "tests_panel_save_as", "tests_panel_column_sentence",
    "tests_panel_column_expected", "tests_panel_column_result", "tests_panel_expected_accepted",
    "tests_panel_expected_refused", "tests_panel_expected_undecided", "tests_panel_result_pass",
    "tests_panel_result_fail", "tests_panel_result_invalid", "tests_panel_result_undecided",
    "tests_panel_got_accepted", "tests_panel_got_refused", "tests_panel_got_invalid",
    "tests_panel_suggested_tip", "tests_panel_summary", "tests_panel_empty_sentence",
    "tests_panel_filter_description", "tests_panel_discard_prompt", "tests_panel_tip_state_visited",
    "tests_panel_tip_state_not_visited", "tests_panel_tip_never_taken_end", "tests_panel_tip_never_taken",
    "tests_panel_tip_taken", "tests_panel_tip_not_taken", "language_panel_menu", "language_panel_open",
    "language_panel_caption", "language_panel_accepted", "language_panel_refused", "language_panel_none",
    "language_panel_empty", "language_panel_infinite", "language_panel_finite", "language_panel_more_than",
    // picture export and automaton XML files
    "export_menu_picture", "export_menu_copy_picture", "export_dialog_title", "export_dialog_format",
    "export_dialog_background", "export_dialog_white", "export_dialog_transparent", "export_format_png",
    "export_format_svg", "export_format_pdf", "export_format_tikz", "export_filter_png", "export_filter_svg",
    "export_filter_pdf", "export_filter_tikz", "export_error_picture", "export_error_write_failed",
    "jff_filter_description", "jff_filter_both_description", "jff_open_caption", "jff_open_refused", "jff_no_symbols",
    "jff_open_determinised", "jff_save_caption", "jff_save_refused",
    // undo, redo and tools
    "undo_menu_edit", "undo_undo", "undo_redo", "undo_undo_named", "undo_redo_named", "undo_add_state",
    "undo_delete_state", "undo_move_state", "undo_state_kind", "undo_make_first", "undo_first_arrow",
    "undo_add_transition", "undo_edit_symbols", "undo_delete_transition", "undo_show_label", "undo_hide_label",
    "undo_loop_angle", "undo_loop_radius", "undo_minimise", "tools_menu", "tools_compare", "tools_minimise",
    "tools_compare_caption", "tools_compare_dialog_title", "tools_compare_equivalent",
    "tools_compare_accepted_by_open", "tools_compare_accepted_by_other", "tools_compare_empty_sentence",
    "tools_compare_animate_prompt", "tools_minimise_caption", "tools_minimise_result", "tools_minimise_minimal",
    // animation steering, its trace, feedback on sentences and files
    "anim_menu", "anim_speed", "anim_speed_slow", "anim_speed_normal", "anim_speed_fast", "anim_pause",
    "anim_step", "anim_trace_panel", "anim_trace_caption", "anim_verdict_bar", "anim_trace_none",
    "anim_trace_sentence", "anim_trace_empty", "anim_trace_more", "anim_trace_unread", "anim_trace_stopped", "anim_trace_stale",
    "anim_trace_accepted", "anim_trace_refused", "anim_result_final_state", "feedback_foreign_symbol", "feedback_status_alphabet",
    "feedback_add_state_here", "recent_menu", "recent_none", "recent_missing",
    // accessible drawing, Transitions panel, keyboard editing
    "access_canvas_name", "access_first", "access_normal", "access_accepting", "access_accepting_end",
    "access_rejecting_end", "access_else", "access_action_select", "transitions_panel_menu",
    "transitions_panel_caption", "transitions_panel_tab_transitions", "transitions_panel_tab_states",
    "transitions_panel_source", "transitions_panel_target", "transitions_panel_symbols",
    "transitions_panel_symbols_hint", "transitions_panel_add", "transitions_panel_delete", "transitions_panel_state",
    "transitions_panel_kind", "transitions_panel_first", "transitions_panel_position", "transitions_panel_yes",
    "transitions_panel_unknown_state", "keyboard_help_menu", "keyboard_overview_menu", "keyboard_overview_caption",
    "keyboard_overview_text",
    // assignments
    "assignment_open_menu", "assignment_save_menu", "assignment_filter_description",
    "assignment_open_caption", "assignment_open_error", "assignment_reading", "assignment_panel_title", "assignment_panel_menu",
    "assignment_alphabet", "assignment_state_limit", "assignment_check", "assignment_checking",
    "assignment_correct", "assignment_correct_larger", "assignment_wrong", "assignment_unusable",
    "assignment_empty_sentence", "assignment_sentence_accepted", "assignment_sentence_refused",
    "assignment_wrong_share", "assignment_show", "assignment_hint", "assignment_hint_state", "assignment_hint_step",
    "assignment_hint_kind", "assignment_hint_redirect", "assignment_save_caption", "assignment_save_title",
    "assignment_save_statement", "assignment_save_max_states", "assignment_save_length", "assignment_save_error",
    "assignment_save_incomplete", "assignment_wrong_share_too_large", "assignment_extra_symbols",
    // picture copied, automaton XML kept or not, the language panel's work
    "export_copied", "jff_keep_caption", "jff_keep_losses", "jff_keep_question", "jff_loses_arrow",
    "jff_loses_else", "jff_loses_end_kinds", "jff_loses_labels", "jff_loses_loops", "jff_loses_nondeterminism",
    "jff_loses_gaps", "language_panel_no_memory",
    "language_panel_progress",
    // regular expressions: the reader's and the construction's faults
    "regex_error_alphabet", "regex_error_bad_range", "regex_error_budget", "regex_error_bad_repeat", "regex_error_cancelled",
    "regex_error_escape_at_end", "regex_error_expected_bracket", "regex_error_expected_close",
    "regex_error_needs_alphabet", "regex_error_no_symbols", "regex_error_nothing_to_repeat",
    "regex_error_output_limit", "regex_error_outside_alphabet", "regex_error_state_limit", "regex_error_too_deep",
    "regex_error_too_large", "regex_error_unexpected_close",
    // expressions, set operations, arrangement and equivalent states in the window
    "arrange_caption", "arrange_failed", "arrange_progress", "tools_combine", "tools_combine_caption",
    "tools_combine_dialog_title", "tools_combine_difference", "tools_combine_intersection",
    "tools_combine_symmetric_difference", "tools_combine_union", "tools_complement", "tools_complement_caption",
    "tools_expression", "tools_expression_caption", "tools_expression_copy", "tools_expression_textbook",
    "tools_expression_too_long", "tools_from_expression", "tools_from_expression_alphabet",
    "tools_from_expression_at", "tools_from_expression_caption", "tools_from_expression_label",
    "tools_from_expression_no_alphabet", "tools_from_expression_only_named", "tools_from_expression_progress", "tools_from_expression_stopped",
    "undo_arrange", "undo_complement", "undo_difference", "undo_intersection", "undo_symmetric_difference",
    "undo_union", "view_arrange", "view_equivalent", "view_equivalent_apart", "view_equivalent_caption",
    "view_equivalent_choose", "view_equivalent_pick", "view_equivalent_classes", "view_equivalent_none", "view_equivalent_same",
    // recovery copies
    "recovery_menu", "recovery_caption", "recovery_offer", "recovery_untitled", "recovery_tests_only",
    "recovery_restore", "recovery_discard", "recovery_later", "recovery_damaged", "recovery_damaged_kept",
    "recovery_failing", "recovery_menu_failing", "recovery_works_again", "recovery_reason_full",
    "recovery_reason_read_only", "recovery_reason_denied",
    // the page (web/)
    "web_open", "web_fit", "web_numbers", "web_convert", "web_selection", "web_sentence", "web_test", "web_animate",
    "web_empty", "web_hint", "web_symbols_prompt", "web_symbols_not_free", "web_transition_exists", "web_line",
    "web_unknown_file", "web_jff_unavailable", "web_recovery_offer", "web_own_symbols", "web_restore"
};

// The macro must be a string literal, since it is joined to the slash at compile time. The slash
// is needed because the folder and file names are appended to this string directly.
const std::string ProgramFolder = VOSTREL_SOURCE_DIR "/";

// Name is the bare language name, such as "en"; the folder and the extension are added here. A
// file that cannot be opened gives an empty string and no error, so a caller has to treat empty
// content as a failure itself.
std::string ReadFile(const std::string& Name) {
    // Binary mode keeps the bytes as stored; the search for carriage returns below depends on
    // that.
    std::ifstream In(ProgramFolder + "language/" + Name + ".lng", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& Text) {
    // The bytes are read as unsigned because plain char may be signed: a lead byte such as 0xC5
    // would then be negative and pass the test for ASCII below.
    const auto* P = reinterpret_cast<const unsigned char*>(Text.data());
    const auto* End = P + Text.size();
    // Each round takes one whole character: the lead byte, then as many continuation bytes as it
    // announces. P never passes End, because the length is checked before those bytes are read.
    while (P < End) {
        const unsigned char C = *P++;
        // More is the number of continuation bytes still to come.
        int More = 0;
        // Code gathers the bits of the character, and Min is the smallest code point that really
        // needs a sequence of this length.
        unsigned Code = 0, Min = 0;
        // An ASCII byte is a whole character and needs no further check.
        if (C < 0x80) continue;
        // The high bits of the lead byte give the length, and the mask keeps its share of the
        // code. For the bytes C5 BE, C5 announces one more byte and leaves 5; adding the six bits
        // of BE gives 5 * 64 + 62 = 382, which is U+017E. A stray continuation byte (80 to BF) or
        // a byte from F8 up matches no branch and is refused.
        if ((C & 0xE0) == 0xC0) { More = 1; Code = C & 0x1F; Min = 0x80; }
        else if ((C & 0xF0) == 0xE0) { More = 2; Code = C & 0x0F; Min = 0x800; }
        else if ((C & 0xF8) == 0xF0) { More = 3; Code = C & 0x07; Min = 0x10000; }
        else return false;
        // P already stands behind the lead byte. A text cut off in the middle of a character ends
        // here, before the loop could read past the end.
        if (End - P < More) return false;
        for (int i = 0; i < More; ++i) {
            // A continuation byte has 10 as its top two bits; the other six are appended to the
            // code.
            if ((P[i] & 0xC0) != 0x80) return false;
            Code = (Code << 6) | (P[i] & 0x3F);
        }
        P += More;
        // The bit patterns alone let some forbidden codes through, so the finished value is
        // checked. C0 AF gives 0x2F, which is below 0x80 and so overlong; ED A0 80 gives the
        // surrogate 0xD800; F4 90 80 80 gives 0x110000, just above the last code point.
        if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return false;
    }
    // An empty text also counts as valid, which is why the test that calls this first makes sure
    // that there is content.
    return true;
}

// Cuts spaces, tabs and carriage returns from both ends and leaves inner ones alone. For "  ab "
// the first kept index is 2 and the last is 3, so the length is 3 + 1 - 2 = 2. Other control
// characters stay, although the table's loader trims them around keys; a key with one attached
// therefore fails the comparison with ProgramKeys.
std::string Trim(const std::string& Text) {
    const auto First = Text.find_first_not_of(" \t\r");
    // With nothing but blanks there is no first position, and substr would throw when given npos
    // as its start.
    if (First == std::string::npos) return std::string();
    return Text.substr(First, Text.find_last_not_of(" \t\r") + 1 - First);
}

// The keys of a file as written, in order, duplicates kept.
std::vector<std::string> KeysOf(const std::string& Content) {
    std::vector<std::string> Keys;
    std::size_t Start = 0;
    // Splits at line feeds. A line feed at the very end of the file adds no empty last line, since
    // Start then equals the size and the loop stops.
    while (Start < Content.size()) {
        std::size_t End = Content.find('\n', Start);
        // The last line may lack its line feed; it then runs to the end of the content.
        if (End == std::string::npos) End = Content.size();
        std::string Line = Content.substr(Start, End - Start);
        // Start has to move on before the continue below, or a blank or comment line would be read
        // again forever.
        Start = End + 1;
        const std::string Trimmed = Trim(Line);
        // The line is trimmed before its first character is looked at, so an indented # also
        // starts a comment, as it does for the loader.
        if (Trimmed.empty() || Trimmed[0] == '#') continue;
        const auto Equals = Trimmed.find('=');
        // The first '=' ends the key, so "a = b = c" gives "a", and later ones belong to the text.
        // A line without '=' is not dropped: its placeholder is no program key, so the comparison
        // with ProgramKeys fails and shows it. An empty key before a leading '=' is caught the
        // same way.
        Keys.push_back(Equals == std::string::npos ? "<line without '='>" : Trim(Trimmed.substr(0, Equals)));
    }
    return Keys;
}

// The parameter is a language name as LoadLanguage takes it, without folder or extension. Each
// TEST_P below runs once for each name listed at the end of the file.
class LanguageFileTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LanguageFileTest, IsUtf8WithoutByteOrderMark) {
    const std::string Content = ReadFile(GetParam());
    // A file that could not be opened reads as empty, and the checks below would all pass on empty
    // content, so the test stops here.
    ASSERT_FALSE(Content.empty());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The mark is itself valid UTF-8, so the next check would let it through, yet it
    // would stick to the first line and hide a # or change a key there.
    EXPECT_NE(Content.rfind("\xEF\xBB\xBF", 0), 0u) << "byte-order mark";
    EXPECT_TRUE(IsValidUtf8(Content));
    // The loader also accepts carriage returns as line ends, so loading the file would not reveal
    // one. KeysOf splits at line feeds alone and would take two lines parted by a lone carriage
    // return for one.
    EXPECT_EQ(Content.find('\r'), std::string::npos);
}

TEST_P(LanguageFileTest, DefinesEveryProgramKeyOnceAndNothingElse) {
    // The keys come from the raw file and not from the loaded table, because there a later
    // duplicate silently replaces the earlier one.
    const std::vector<std::string> Keys = KeysOf(ReadFile(GetParam()));
    const std::set<std::string> Defined(Keys.begin(), Keys.end());
    // The set drops repeats, so a difference in size means that some key came twice: the keys a,
    // b, a give 3 entries but a set of 2.
    EXPECT_EQ(Defined.size(), Keys.size()) << "a key is defined twice or a line has no '='";
    // Equality works both ways: a key missing from the file fails, and so does one left in the
    // file after the program list has dropped it.
    EXPECT_EQ(Defined, std::set<std::string>(ProgramKeys.begin(), ProgramKeys.end()));
}

TEST_P(LanguageFileTest, EveryKeyHasATextInTheLoadedTable) {
    // The constructor gets the program folder with its closing slash; the table adds language/ and
    // the file name itself.
    TApplicationTranslation T(ProgramFolder);
    // A true result does not prove that the named file was read, because LoadLanguage falls back
    // to the default language when the name is missing. That the file itself is there is shown by
    // the tests that read it directly.
    ASSERT_TRUE(T.LoadLanguage(GetParam()));
    // Also catches keys lost to a full probe sequence.
    for (const std::string& Key : ProgramKeys) {
        // GetText returns the key itself when it finds no record, so a text equal to its key means
        // a lost or missing entry. As a consequence, no language file may use a key's own spelling
        // as its text. An entry with nothing after '=' is found but empty, hence the second check.
        const std::string Text = T.GetText(Key);
        EXPECT_NE(Text, Key) << Key;
        EXPECT_FALSE(Text.empty()) << Key;
    }
    // The program's name has to be the same in each language, so these two texts are compared
    // exactly.
    EXPECT_EQ(T.GetText("appformcaption"), "Vostrel");
    EXPECT_EQ(T.GetText("aboutform_appname"), "Vostrel");
    // The markers between # signs must stand in the translated text letter for letter. A
    // translator may move them within the sentence, but translating or dropping one fails here.
    EXPECT_NE(T.GetText("graphic_lib_file_to_found").find("#file#"), std::string::npos);
    EXPECT_NE(T.GetText("graphic_lib_wrong_format").find("#file#"), std::string::npos);
    EXPECT_NE(T.GetText("graphic_lib_wrong_format").find("#line#"), std::string::npos);
}

// Without this line the parameterised tests above would have no names to run with. A further
// shipped language needs its name added here to be checked at all; with two names the three tests
// make six runs.
INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFileTest, ::testing::Values("default", "en"));

}  // namespace
