// The text boxes' limit to what code page 932 holds: through the validator and through the dialog's boxes.
#include <QLineEdit>
#include <QTest>

#include "test_support.h"
#include "ui/widgets/cp932_limit.h"

namespace {

using namespace kivak::test;
namespace ui = kivak::ui;

// --- The 255-byte limit -----------------------------------------------------------------------------------

TEST(Cp932Limit, CutsWhatWasJustInsertedNeverWhatStoodThere) {
    // Each row sets a box to before with the cursor at an index in UTF-16 units, not bytes,
    // inserts once and compares the whole text.
    struct Case {
        const char* label;
        QString before;
        int cursor;
        QString inserted;
        QString expected;
    };
    // 253 bytes leave room for exactly two more: one full-width character or two single-byte ones.
    const QString a253 = QString(253, QLatin1Char('a'));
    // 127 characters at two bytes each make 254 bytes, so one byte stays free: the first
    // half-width katakana takes it and the second is refused.
    const QString kana127 = QString(127, QChar(u'あ'));
    const Case cases[] = {
        {"a full-width character still fits", a253, 253, "あ", a253 + "あ"},
        {"two bytes do not fit into one", a253 + "b", 254, "あ", a253 + "b"},
        {"one byte fits", a253 + "b", 254, "c", a253 + "bc"},
        {"half-width katakana take one byte", kana127, 127, "ｱｲ", kana127 + "ｱ"},
        {"a paste in the middle keeps the tail", "ab" + a253, 1, "XYZ", "ab" + a253},
        {"a long paste keeps its beginning", QString(), 0, QString(300, QChar(u'字')), QString(127, QChar(u'字'))},
        {"a character outside the code page is refused", a253, 253, QStringLiteral("😀😀😀"), a253},
        {"é is refused, the text around the cursor stays", "ab", 1, QStringLiteral("é"), "ab"},
        {"a paste keeps what the code page holds", "[]", 1, QStringLiteral("a😀bé\u00A0c"), "[abc]"},
        {"a sign the code page holds elsewhere takes its two bytes", a253, 253, QStringLiteral("\u301C\u2212"),
         a253 + QStringLiteral("\u301C")},
        // Characters Unicode lets a program ignore are refused as any other the code page cannot hold.
        {"invisible characters are refused", "[]", 1,
         QStringLiteral("a\u200Bb\uFEFFc\u00AD\u2060\uFE0F\U000E0100\U000E0041\u200D\u200E\u034F"), "[abc]"},
        {"a text of invisible characters alone leaves the box as it was", "ab", 2, QStringLiteral("\u200B\uFEFF"),
         "ab"},
    };
    // One validator serves every row. It has no parent and the edit does not own it, so it must
    // outlive each edit.
    kivak::ui::Cp932LimitValidator validator(255, nullptr);
    for (const Case& t : cases) {
        SCOPED_TRACE(t.label);
        QLineEdit edit;
        edit.setValidator(&validator);
        edit.setText(t.before);
        // Has to follow setText, which leaves the cursor at the end; otherwise the rows that
        // insert in the middle would test appending.
        edit.setCursorPosition(t.cursor);
        edit.insert(t.inserted);
        EXPECT_EQ(edit.text(), t.expected);
        EXPECT_LE(kivak::ui::cp932Length(edit.text()), 255);
    }
}

// Two of the three inserted characters are kept, so the cursor moves from 1 to 3, between y and b.
// Counting the refused emoji as well would put it at the end.
TEST(Cp932Limit, TheCursorStaysAfterWhatWasKept) {
    kivak::ui::Cp932LimitValidator validator(255, nullptr);
    QLineEdit edit;
    edit.setValidator(&validator);
    edit.setText("ab");
    edit.setCursorPosition(1);
    edit.insert(QStringLiteral("x😀y"));
    EXPECT_EQ(edit.text(), "axyb");
    EXPECT_EQ(edit.cursorPosition(), 3);
}

TEST_F(AddFoodDlgTest, WhatTheCodePageCannotHoldIsRefusedWhereItIsTyped) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    showActive(dialog);
    // A wave dash as Linux input methods type it, then an emoji (one key, two UTF-16 units), an é and invisible
    // characters (a zero width space, a variation selector of one unit and one of two).
    const QString typed = QStringLiteral("ハム\u301Cチーズ");
    // Keys go to the box while the resulting text is read from its line edit.
    c.forEachEmptiedTextBox([&](QWidget* box, QLineEdit* edit) {
        type(box, typed);
        for (const QString& key : {QStringLiteral("😀"), QStringLiteral("é"), QStringLiteral("\u200B"),
                                   QStringLiteral("\uFE0F"), QStringLiteral("\U000E0100")}) {
            // The whole string travels in one key event, so a character of two UTF-16 units
            // arrives undivided, which sending it unit by unit would not give.
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, key, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, key, Qt::NoModifier);
        }
        EXPECT_EQ(edit->text(), typed);
    });
    c.add->click();
    // Asserted, not expected, because the lines below index the first food.
    ASSERT_EQ(document->foods().size(), 1u);
    // The box still shows U+301C, but the stored bytes equal those of the full-width tilde, the
    // character code page 932 gives for that code.
    EXPECT_EQ(document->foods()[0].name, cp932("ハム～チーズ"));
    EXPECT_EQ(document->foods()[0].memo, cp932("ハム～チーズ"));
    release(dialog);
}

TEST_F(AddFoodDlgTest, NameAndMemoHoldAtMost255BytesOfCodePage932) {
    auto* dialog = new ui::FoodEntryDialog(*document, foodList.get());
    Controls c(dialog);
    showActive(dialog);
    const QString kana = QString(127, QChar(u'あ'));
    c.forEachEmptiedTextBox([&](QWidget* box, QLineEdit* edit) {
        type(box, kana);
        // Needs two bytes where 254 are taken; the single-byte x after it still fits and fills the
        // box.
        type(box, QStringLiteral("い"));
        EXPECT_EQ(edit->text(), kana) << "a character that does not fit is refused";
        QTest::keyClicks(box, QStringLiteral("x"));
        EXPECT_EQ(edit->text(), kana + "x");
    });
    c.add->click();
    ASSERT_EQ(document->foods().size(), 1u);
    // The stored size counts bytes: 127 * 2 + 1 = 255, though the box shows 128 characters.
    EXPECT_EQ(document->foods()[0].name.size(), 255u);
    EXPECT_EQ(document->foods()[0].memo.size(), 255u);
    // Adding the food also records its name in the history, which must keep the full length too.
    EXPECT_EQ(document->nameHistory().names().at(0).size(), 255u);
    release(dialog);
}

} // namespace
