#include "UMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <optional>
#include <string>

#include "AppServices.h"
#include "FirstPaintReport.h"
#include "Platform.h"
#include "UFoodList.h"
#include "core/files.h"
#include "core/foods.h"
#include "core/integers.h"
#include "core/paths.h"
#include "core/settings.h"

TForm1* Form1 = nullptr;

namespace {

using kivak::ui::guarded;

const QString kVersionMessage =
    QStringLiteral("Zumelto Ver 0.32\n") +
    QStringLiteral("Copyright (C) 2026 Zumelto 開発チーム  冷蔵庫の中身は自分の目でお確かめください");

// A thin Windows border is drawn in the window-frame colour, black by default.
const QColor kBorderColour = Qt::black;

// Set once the program has been told to end; a box that has not opened by then never opens.
bool applicationEnding = false;

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    Form1 = this;
    try {
        buildComponents();
    } catch (...) {
        // A window that could not be built is no window: the pointer goes back to null, the failure on to
        // the start-up guard.
        Form1 = nullptr;
        throw;
    }
    guarded([this] { FormCreate(); });
}

void TForm1::buildComponents() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("冷蔵庫"));
    setFont(kivak::ui::japaneseUiFont());
    // The border and the picture cover every pixel: no background to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/fridge.xpm"), "XPM"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setGeometry(1, 1, kivak::ui::kFridgeClientWidth, kivak::ui::kFridgeClientHeight);
    Image1->setAttribute(Qt::WA_OpaquePaintEvent);
    // Presses on the picture are presses on the window, in the same client coordinates.
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MList = PopupMenu1->addAction(QStringLiteral("食品リスト(&L)"));
    MList->setObjectName(QStringLiteral("MList"));
    MList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    MAbout = PopupMenu1->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&V)"));
    MAbout->setObjectName(QStringLiteral("MAbout"));
    N2 = PopupMenu1->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    MExit1 = PopupMenu1->addAction(QStringLiteral("終了(&X)"));
    MExit1->setObjectName(QStringLiteral("MExit1"));
    // The shortcut must work while the fridge is the active window, not only while the menu is open.
    addAction(MList);
    connect(MList, &QAction::triggered, this, [this] { guarded([this] { MListClick(); }); });
    connect(MAbout, &QAction::triggered, this, [this] { guarded([this] { MAboutClick(); }); });
    connect(MExit1, &QAction::triggered, this, [this] { guarded([this] { MExit1Click(); }); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    Timer1->start();

    // The window exists from here on, so the taskbar hint is in place before it is first mapped.
    winId();
    kivak::ui::setSkipTaskbarBeforeMapping(this);
}

TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate() {
    setFixedSize(kivak::ui::kFridgeClientWidth + 2, kivak::ui::kFridgeClientHeight + 2);
    // Where a pop-up window without a position of its own appears.
    move(0, 0);

    const std::string path = kivak::settingsFilePath();
    if (!kivak::fileExists(path)) return;
    kivak::SettingsList settings;
    settings.loadFromFile(path);
    // Each value takes effect as soon as it is read: a bad Top leaves the new Left in place.
    move(kivak::strToInt(settings.value("Left")), y());
    move(x(), kivak::strToInt(settings.value("Top")));
}

void TForm1::SaveSettings() {
    const std::string path = kivak::settingsFilePath();
    kivak::SettingsList settings;
    if (kivak::fileExists(path)) settings.loadFromFile(path);
    settings.setValue("Left", std::to_string(x()));
    settings.setValue("Top", std::to_string(y()));
    settings.saveToFile(path);
    if (FoodList) FoodList->SaveFoods();
}

bool TForm1::WMQueryEndSession() {
    return guarded([this] { SaveSettings(); });
}

void TForm1::MListClick() {
    if (FoodList) FoodList->ShowModal();
}

void TForm1::MAboutClick() {
    kivak::ui::dialogs().showMessage(kVersionMessage);
}

void TForm1::MExit1Click() {
    close();
}

void TForm1::Timer1Timer() {
    // The food list window is made after this one; a tick that comes before it (inside a box shown while this
    // window was being made) simply waits for the next one.
    if (!FoodList || !isVisible()) return;
    Timer1->stop();
    for (const std::string& notice : kivak::foods::startupNotices(FoodList->foods())) {
        if (applicationEnding) break;
        kivak::ui::dialogs().showMessage(kivak::ui::fromCp932(notice));
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // FormClose: a failed save keeps the program and its fridge running, so the user can try again.
    if (!guarded([this] { SaveSettings(); })) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

void TForm1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(kBorderColour);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    FormPaint();
}

void TForm1::FormPaint() {
    if (!mappedSinceShow_) {
        // A paint means the window is mapped: the window manager now sees the taskbar request too.
        mappedSinceShow_ = true;
        kivak::ui::requestSkipTaskbar(this);
    }
    if (kivak::ui::exitAfterFirstPaintRequested()) {
        // After this event the picture has been painted too and the frame handed to the window system.
        QTimer::singleShot(0, [] { kivak::ui::reportFirstPaintAndExit(); });
    }
}

void TForm1::showEvent(QShowEvent* event) {
    // A window manager drops the state of a window that was withdrawn; this runs before mapping again.
    kivak::ui::setSkipTaskbarBeforeMapping(this);
    mappedSinceShow_ = false;
    QWidget::showEvent(event);
}

void TForm1::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Client coordinates start inside the one-pixel border.
    const QPoint client = event->position().toPoint() - QPoint(1, 1);
    DownX = client.x();
    DownY = client.y();
}

void TForm1::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    // While the button is held the window keeps the pointer (an implicit grab), so the screen point is
    // reliable even when a fast drag has left the window behind.
    const QPoint screen = event->globalPosition().toPoint();
    move(screen.x() - DownX - 1, screen.y() - DownY - 1);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    PopupMenu1->popup(event->globalPos());
}

namespace kivak::ui {

namespace {

// The loop ends on a quit request without Qt's closing of every window first: closing Form1 saves, and a
// request that comes after the program has saved (the end of the desktop session) must not save again. Modal
// loops end with it.
class QuitEndsTheLoop : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != qApp || event->type() != QEvent::Quit) return false;
        applicationEnding = true;
        QCoreApplication::exit(0);
        return true;
    }
};

} // namespace

int runApplication(int argc, char** argv) {
    preferXcbOnXWayland(argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(kApplicationTitle);
    // The display name follows the application name ("Zumelto"). Setting it explicitly would make Qt append
    // " — Zumelto" to every window title on X11, and the titles are the program's own texts.
    QGuiApplication::setDesktopFileName(QStringLiteral("kivak"));
    QApplication::setWindowIcon(applicationIcon());
    installFontSubstitutes();
    QuitEndsTheLoop quitFilter;
    app.installEventFilter(&quitFilter);

    std::optional<TerminationSignals> terminationSignals;
    bool saving = false;
    try {
        new TForm1;
        new TFoodList;

        onSessionEnd(Form1, [] { return Form1->WMQueryEndSession(); });
        // A signal is the session's end as Linux often delivers it: save the same way, then quit.
        terminationSignals.emplace();
        QObject::connect(&*terminationSignals, &TerminationSignals::received, Form1, [&saving](int) {
            if (saving) return;
            saving = true;
            const bool saved = Form1->WMQueryEndSession();
            saving = false;
            if (saved) QCoreApplication::quit();
        });

        Form1->show();
        app.exec();
    } catch (...) {
        reportCurrentException();
    }
    // The food list goes first: its destruction writes the food store once more.
    delete FoodList;
    delete Form1;
    return 0;
}

} // namespace kivak::ui
