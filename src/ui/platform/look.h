#pragma once
// How the program looks whatever the desktop: the Japanese UI font, Qt's own texts in Japanese, the application
// icon.
#include <QFont>
#include <QIcon>
#include <QString>

namespace kivak::ui {

// "ＭＳ Ｐゴシック" stands for the Japanese UI font; where it is missing IPA P Gothic takes its place. Once the
// application object exists, installFontSubstitutes also makes that font the application's, so that menus,
// tooltips and message boxes share the windows' family.
inline const QString kJapaneseUiFamily = QStringLiteral("ＭＳ Ｐゴシック");
void installFontSubstitutes();
// Qt's own texts (standard buttons, the file dialog, the calendar) in Japanese, where Qt's translations are
// installed. Call once the application object exists.
void installQtTranslation();
// The forms' font: "ＭＳ Ｐゴシック", 12 pixels high.
QFont japaneseUiFont();

// The refrigerator icon, 32x32 and 16x16.
QIcon applicationIcon();

} // namespace kivak::ui
