#include "ui/windows/fridge_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <optional>
#include <string>

#include "core/model/foods.h"
#include "core/text/clock.h"
#include "ui/document/fridge_document.h"
#include "ui/platform/app_services.h"
#include "ui/platform/blocked_input.h"
#include "ui/platform/display.h"
#include "ui/platform/look.h"
#include "ui/platform/pixmaps.h"
#include "ui/platform/screen_place.h"
#include "ui/platform/window_manager.h"

namespace kivak::ui {

namespace {

const QString kVersionMessage =
    QStringLiteral("Zumelto Ver " KIVAK_VERSION "\n") +
    QStringLiteral("Copyright (C) 2026 Zumelto 開発チーム  冷蔵庫の中身は自分の目でお確かめください");

// A thin Windows border is drawn in the window-frame colour, black by default.
const QColor kBorderColour = Qt::black;
// The start-up notices wait for the window to be up: they look for it this often.
constexpr std::chrono::milliseconds kNoticeTick{100};

// On Wayland the compositor alone places windows and never tells a program where they are.
bool positionIsKnown() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// A plain QWidget reads as a filler to screen readers; the fridge is a window of its own.
QAccessibleInterface* fridgeAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String(FridgeWindow::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

FridgeWindow::FridgeWindow(FridgeDocument& document, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), document_(document) {
    static const bool accessibleInstalled = (QAccessible::installFactory(fridgeAccessible), true);
    Q_UNUSED(accessibleInstalled);
    buildWidgets();
    setFixedSize(kFridgeClientWidth + 2, kFridgeClientHeight + 2);
    move(document_.position());
    // Where the program places the fridge, it keeps it whole on a screen, for this run only: the place the person
    // chose stays in the settings until they drag the fridge, so that the fridge goes back there once the screen
    // it stood on is back (a laptop docked again, a scale factor gone).
    if (positionIsKnown()) keepWholeOnScreens(this, [this] { return document_.position(); });
    if (!positionIsKnown()) {
        std::fputs("Zumelto: Wayland では窓の位置を決められないので､冷蔵庫の位置は保てません｡"
                   "Kivak.ini の Left と Top は読んだまま残します｡\n",
                   stderr);
        std::fflush(stderr);
    }
}

void FridgeWindow::buildWidgets() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("冷蔵庫"));
    setFont(japaneseUiFont());
    // The border and the picture cover every pixel: no background to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Image1"));
    picture_->setPixmap(fridgePicture(devicePixelRatioF()));
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture_->setGeometry(1, 1, kFridgeClientWidth, kFridgeClientHeight);
    picture_->setAttribute(Qt::WA_OpaquePaintEvent);
    // Presses on the picture are presses on the window, in the same client coordinates.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture_->setAccessibleName(windowTitle());

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    menu_->setAccessibleName(QStringLiteral("冷蔵庫のメニュー"));
    foodListAction_ = menu_->addAction(QStringLiteral("食品リスト(&L)"));
    foodListAction_->setObjectName(QStringLiteral("MList"));
    foodListAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    menu_->addSeparator()->setObjectName(QStringLiteral("N1"));
    aboutAction_ = menu_->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&V)"));
    aboutAction_->setObjectName(QStringLiteral("MAbout"));
    menu_->addSeparator()->setObjectName(QStringLiteral("N2"));
    exitAction_ = menu_->addAction(QStringLiteral("終了(&X)"));
    exitAction_->setObjectName(QStringLiteral("MExit1"));
    // The shortcut must work while the fridge is the active window, not only while the menu is open.
    addAction(foodListAction_);
    connect(foodListAction_, &QAction::triggered, this, &FridgeWindow::openFoodList);
    connect(aboutAction_, &QAction::triggered, this, [this] { guarded([this] { showVersion(); }); });
    connect(exitAction_, &QAction::triggered, this, &FridgeWindow::exitRequested);

    noticeTimer_ = new QTimer(this);
    noticeTimer_->setObjectName(QStringLiteral("Timer1"));
    noticeTimer_->setInterval(kNoticeTick);
    connect(noticeTimer_, &QTimer::timeout, this, [this] { guarded([this] { showStartupNotices(); }); });
    noticeTimer_->start();

    // The window exists from here on, so the desktop hints are in place before it is first mapped.
    winId();
    setDesktopHintsBeforeMapping(this);
    // A click or Ctrl+L on the fridge while the food list or a box is open brings that window back, even from
    // minimised, so that the fridge never seems to hang.
    onInputWhileBlocked(this, foodListAction_->shortcut()[0], [this] { bringToFront(this); });
}

void FridgeWindow::foodsArrived() {
    foodsArrived_ = true;
    // A large store comes in after the first tick: its notices are due now, not up to a tick later.
    if (tickCameEarly_ && noticeTimer_->isActive() && isVisible()) noticeTimer_->start(0);
}

void FridgeWindow::openFoodList() {
    // The food list runs modally inside this call.
    emit foodListRequested();
    becomeActive();
}

void FridgeWindow::becomeActive() {
    // A closing modal window hands the focus to whatever the window manager picks, often nothing at all; the
    // fridge takes it back so that its shortcut works without a click first.
    if (isVisible()) activateWindow();
}

void FridgeWindow::showVersion() {
    dialogs().showMessage(kVersionMessage);
    becomeActive();
}

void FridgeWindow::showStartupNotices() {
    // The program reads the store once this window is shown; a tick that comes before the foods are in (or while
    // their reading's failure is being reported) simply waits for the next one.
    if (!foodsArrived_ || !isVisible()) {
        tickCameEarly_ = true;
        noticeTimer_->setInterval(kNoticeTick);
        return;
    }
    noticeTimer_->stop();
    // A notice is a warning: it tells today's status, as the food list shows it once opened, not the one stored
    // at the last look; the foods themselves stay as they were read until then. A best-before text that does
    // not read keeps its stored status here; the food list reports it.
    const DateValue today = document_.dates().now();
    // One food at a time, the count read anew before each: a large list makes no pile of texts first.
    for (size_t row = 0; row < document_.foods().size(); ++row) {
        // The program is ending: nobody is left to read them.
        if (boxesHeldBack()) break;
        const Food& food = document_.foods()[row];
        if (std::optional<std::string> notice =
                foods::noticeText(foods::statusOn(food, today, document_.dates()), food.name))
            dialogs().showMessage(fromCp932Bytes(*notice));
    }
    becomeActive();
}

void FridgeWindow::closeEvent(QCloseEvent* event) {
    // The fridge stays until the program has saved and ends; a failed save keeps it.
    event->ignore();
    emit exitRequested();
}

void FridgeWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(kBorderColour);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!mappedSinceShow_) {
        // A paint means the window is mapped: the window manager now sees the requests too.
        mappedSinceShow_ = true;
        requestDesktopHints(this);
        becomeActive();
        emit shownOnScreen();
    }
}

void FridgeWindow::showEvent(QShowEvent* event) {
    // A window manager drops the state of a window that was withdrawn; this runs before mapping again.
    setDesktopHintsBeforeMapping(this);
    mappedSinceShow_ = false;
    // Only now is the screen, and with it the pixel ratio, known for sure.
    picture_->setPixmap(fridgePicture(devicePixelRatioF()));
    QWidget::showEvent(event);
}

void FridgeWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Client coordinates start inside the one-pixel border.
    pressedAt_ = event->position().toPoint() - QPoint(1, 1);
    // Decided once per press: a move the window manager reports late must not switch ways halfway.
    compositorDrags_ = compositorCarriesDrags();
    compositorAsked_ = false;
}

void FridgeWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

void FridgeWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (compositorDrags_) {
        // Asking at the first move rather than at the press keeps a plain click a click.
        if (!compositorAsked_ && windowHandle()) windowHandle()->startSystemMove();
        compositorAsked_ = true;
        return;
    }
    // While the button is held the window keeps the pointer (an implicit grab), so the screen point is
    // reliable even when a fast drag has left the window behind.
    const QPoint screen = event->globalPosition().toPoint();
    // Where the user drags it is where it is, whatever the window manager made of the first placing.
    placementHonoured_ = true;
    dragging_ = true;
    move(screen - pressedAt_ - QPoint(1, 1));
}

bool FridgeWindow::compositorCarriesDrags() const {
    // A Wayland program cannot place its window. Under XWayland, a window manager that did not leave the
    // fridge where asked (Weston's) ignores the program's later moves too: moving it ourselves would only
    // make up a place the window never had, for the settings to keep. The drag is offered to the window
    // manager instead, and the settings keep the place they gave.
    return !positionIsKnown() || (!placementHonoured_ && inWaylandSession());
}

void FridgeWindow::moveEvent(QMoveEvent* event) {
    // The program's own moves are what it asked for. A window manager that puts the fridge somewhere else
    // (Weston places such windows itself) did not honour the placing, and the fridge's drags are then its to
    // carry. Where the place the program asked for is no longer whole on the screens (one went away or shrank),
    // the window manager moving the fridge back (as openbox does) only did what the program would have done.
    // A move while neither place is whole is the screens still settling: the program's own move follows.
    if (!event->spontaneous())
        requestedPosition_ = pos();
    else if (pos() != requestedPosition_ && wholeOnScreens(QRect(requestedPosition_, size())))
        placementHonoured_ = false;
    else if (wholeOnScreens(geometry()))
        requestedPosition_ = pos();
    // Only the person chooses the fridge's place: the places the program or the window manager had to give it
    // are for this run, and a position the program never knew must not replace the one it read.
    if (positionIsKnown() && dragging_ && placementHonoured_) document_.setPosition(pos());
    QWidget::moveEvent(event);
}

void FridgeWindow::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard the pointer may be anywhere; the menu belongs beside the fridge.
    menu_->popup(event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center()) : event->globalPos());
}

void FridgeWindow::keyPressEvent(QKeyEvent* event) {
    // Shift+F10 is the other menu key of desktops, which Qt leaves to the program.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent keyboardMenu(QContextMenuEvent::Keyboard, rect().center(), mapToGlobal(rect().center()));
        contextMenuEvent(&keyboardMenu);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kivak::ui
