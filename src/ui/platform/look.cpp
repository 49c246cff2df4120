#include "ui/platform/look.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "ui/platform/pixmaps.h"

namespace kivak::ui {

void installFontSubstitutes() {
    // Substitutes are tried only after the family itself, so a system that has the font keeps it. Asking
    // the font database whether it is there would load every font at start-up.
    QFont::insertSubstitutions(kJapaneseUiFamily, {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                                   QStringLiteral("IPA P Gothic"), QStringLiteral("IPAGothic")});
    // Menus, tooltips, boxes and Qt's own dialogs take the application's font. Left to the desktop, that is
    // "Sans Serif", which a Japanese locale's font configuration resolves to a monospaced Japanese font; the
    // program shows one proportional family everywhere, in every locale. Setting it clears the per-class fonts.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setFont(japaneseUiFont());
}

void installQtTranslation() {
    // The program speaks Japanese whatever the desktop's language, and so do Qt's own dialogs and buttons. The
    // catalogue is mapped, not read, so loading it at start-up costs next to nothing.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

QFont japaneseUiFont() {
    QFont font(kJapaneseUiFamily);
    font.setPixelSize(12);
    // Hinted, IPA P Gothic's digits round up to a pixel each and "2026/12/16" outgrows the stored 75-pixel date
    // columns; unhinted it keeps its design widths (72.4 pixels), whatever the desktop's font settings say.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QIcon applicationIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(builtInImage("kivak32.xpm")));
    icon.addPixmap(QPixmap::fromImage(builtInImage("kivak16.xpm")));
    return icon;
}

} // namespace kivak::ui
