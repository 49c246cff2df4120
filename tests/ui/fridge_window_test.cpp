// The fridge window on real widgets: its size and picture, the position from the settings file, dragging,
// the menu and the start-up notices. Saving and ending are the program's (program_test.cpp).
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "core/formats/food_store.h"
#include "food_list_fixture.h"
#include "test_support.h"
#include "ui/document/fridge_document.h"
#include "ui/platform/instance_lock.h"
#include "ui/platform/look.h"
#include "ui/platform/pixmaps.h"
#include "ui/program/program.h"
#include "ui/windows/food_list_window.h"
#include "ui/windows/fridge_window.h"

namespace kivak::test {
namespace {

// The one-pixel frame round the picture. The tests give points in client coordinates, counted from
// the picture's top left corner, and add this to get the widget coordinates that QTest takes:
// client (10, 30) is pressed at widget (11, 31).
constexpr QPoint kBorder(1, 1);

// Offers two set-ups. makeForm() builds a document and a window on it in `document` and `form`,
// for tests of the window alone; makeProgram() and startProgram() build a whole Program in
// `program`, which brings its own document and fridge. A test must look at the members of the
// set-up it made, since the others stay null.
class FridgeTest : public TempDirTest {
protected:
    // Declared before `form`, which is built on it, so that destruction in reverse order takes the
    // window first.
    std::unique_ptr<ui::FridgeDocument> document;
    // The dates the program and the documents take: the locale's and the system clock unless a test fixes them.
    DateContext dates = systemDates();
    std::unique_ptr<ui::FridgeWindow> form;
    std::unique_ptr<ui::Program> program;

    // The program as it starts: the files read, the fridge made; shown by start().
    void makeProgram() {
        // The old program, with its lock, has to go first. Assigning alone would construct the new
        // one, with a lock on the same folder, while the old one still lived.
        program.reset();
        program = std::make_unique<ui::Program>(
            [this] { return folder(); },
            std::make_unique<ui::InstanceLock>(std::vector<std::string>{QDir(dir.path()).absolutePath().toStdString()}),
            dates);
    }
    // 2024-06-10 at noon, the store's dates year first.
    void fixDay() {
        // encodeDate() counts in days, so the added half is noon. Call this before makeProgram()
        // or makeForm(), which hand `dates` on as they build.
        dates = {DateFormat("yyyy/mm/dd"), std::nullopt, [] { return encodeDate(2024, 6, 10) + 0.5; }};
    }
    // Returns only after the window is exposed and the phase is Running. The waits use EXPECT
    // because ASSERT needs a function returning void; after a failed wait the test therefore
    // carries on.
    ui::FridgeWindow& startProgram() {
        makeProgram();
        program->start();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&program->fridge()));
        // The foods are read beside the first paint; until they are in, a signal would end the test's process.
        EXPECT_TRUE(QTest::qWaitFor([this] { return program->phase() == ui::Program::Phase::Running; }));
        return program->fridge();
    }

    void TearDown() override {
        // The program and the window go before the base class tears down, and the window before
        // the document it was built on.
        program.reset();
        form.reset();
        document.reset();
        TempDirTest::TearDown();
    }

    ui::FridgeWindow& makeForm() {
        // Replacing `document` destroys the old one, so a window still built on it must be gone by
        // then. This makes the method fit to be called again in a loop.
        form.reset();
        document = std::make_unique<ui::FridgeDocument>(folder(), dates);
        form = std::make_unique<ui::FridgeWindow>(*document);
        return *form;
    }
    // The fridge window, once one has been made.
    static ui::FridgeWindow* madeFridge() {
        // Searches the application's top-level widgets instead of asking `program`, so it also
        // finds a fridge made inside Program's constructor, when `program` does not point to
        // anything yet.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* fridge = qobject_cast<ui::FridgeWindow*>(widget)) return fridge;
        return nullptr;
    }
    void showForm() {
        form->show();
        // ASSERT leaves this method only, not the test that called it; the test goes on with the
        // failure recorded.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void writeStore(std::vector<Food> foods) {
        const std::string bytes = writeFoodStore(stateWith(std::move(foods)));
        // The length is passed because the store may hold zero bytes; built from the pointer
        // alone, the array would end at the first of them.
        writeFile("Foods.kvk", QByteArray(bytes.data(), qsizetype(bytes.size())));
    }
    QString settingsPath() const { return filePath("Kivak.ini"); }
    // Where the fridge last took a left press, in client coordinates, as a drag shows it: a move with the left
    // button held puts that point under the pointer. The fridge goes back where it was.
    QPoint recordedPress() {
        // Works the press out from where a drag puts the window. With the press at (5, 6), the
        // window at (0, 0) and the pointer at global (20, 20), the window moves to (14, 13), and
        // 20 - 14 - 1 = 5, 20 - 13 - 1 = 6.
        const QPoint before = form->pos();
        const QPoint local(20, 20);
        const QPoint global = form->mapToGlobal(local);
        // A move event names no button of its own and carries the held ones separately. It is sent
        // straight to the widget with no press before it, since a press would overwrite the point
        // being asked for.
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(form.get(), &move);
        const QPoint recorded = global - form->pos() - kBorder;
        form->move(before);
        return recorded;
    }
    // The separators are looked up as children of the menu by object name; findChild() gives null
    // when there is none of that name.
    QAction* separator(const char* name) const { return part<QMenu>(form, "PopupMenu1")->findChild<QAction*>(name); }
    // The standard report of "'%s' は整数ではありません".
    static QString notAnInteger(const QString& text) { return "'" + text + "' は整数ではありません."; }
};

// ---- Window, picture, icon -------------------------------------------------------------------------------

TEST_F(FridgeTest, NoSettingsFileGivesA52x77ToolWindowAtTheOriginWithThePictureInsideTheBorder) {
    makeForm();
    EXPECT_EQ(form->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    // The 50x75 picture and one pixel of border on each side: 50 + 2 by 75 + 2.
    EXPECT_EQ(form->size(), QSize(52, 77));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(part<QLabel>(form, "Image1")->geometry(), QRect(kBorder, QSize(50, 75)));
    showForm();
    // Once shown, the frame geometry still equals the widget's own size, so the window system has
    // added no title bar or edge.
    EXPECT_EQ(form->frameGeometry(), QRect(0, 0, 52, 77));
    EXPECT_TRUE(recorder.boxes.empty());
}

// The picture as a list of filled rectangles (inclusive corners), painted in order over white.
struct PixelRun {
    QRgb colour;
    int x0, y0, x1, y1;
};

// Builds the expected picture from numbers alone, so the built-in image is checked against
// something that does not come from the same file.
QImage fridgeFromPixelList() {
    const QRgb white = qRgb(255, 255, 255), silver = qRgb(192, 192, 192), grey = qRgb(128, 128, 128),
               black = qRgb(0, 0, 0);
    // The lines at the edges and across the middle. Corners are inclusive, so {silver, 49, 0, 49,
    // 22} is a column 23 pixels high, and the gap it leaves at rows 23 and 24 is filled by the
    // grey pixel and the black line.
    std::vector<PixelRun> runs = {
        {silver, 0, 0, 0, 0},    {silver, 49, 0, 49, 22}, {silver, 49, 25, 49, 73}, {silver, 0, 23, 48, 23},
        {silver, 0, 74, 48, 74}, {grey, 49, 23, 49, 23},  {grey, 49, 74, 49, 74},   {black, 0, 24, 49, 24},
    };
    // The same shape twice, at two heights. For 2 to 19 the outline covers rows 2 to 19, the
    // inside rows 3 to 18, and the shadow lies one pixel further out, in column 8 and row 20.
    for (auto [top, bottom] : {std::pair{2, 19}, std::pair{27, 45}}) {
        // The outline is a full black block that the next run hollows out, and the silver goes
        // over that white. The order matters: with the black last, only a solid block would be
        // left.
        runs.push_back({black, 1, top, 7, bottom});           // outline
        runs.push_back({white, 2, top + 1, 6, bottom - 1});   // inside
        runs.push_back({silver, 2, top + 1, 6, top + 1});     // silver row
        runs.push_back({silver, 2, top + 2, 2, bottom - 1});  // silver column
        runs.push_back({grey, 8, top + 1, 8, bottom + 1});    // shadow column
        runs.push_back({grey, 2, bottom + 1, 8, bottom + 1}); // shadow row
    }
    QImage image(50, 75, QImage::Format_RGB32);
    image.fill(white);
    // Later runs overwrite earlier ones, and both loops include their end values.
    for (const PixelRun& run : runs)
        for (int y = run.y0; y <= run.y1; ++y)
            for (int x = run.x0; x <= run.x1; ++x)
                image.setPixel(x, y, run.colour);
    return image;
}

TEST_F(FridgeTest, PictureAndBorderArePaintedPixelForPixel) {
    const QImage expected = fridgeFromPixelList();
    // QImage compares formats as well as pixels, so both sides have to be RGB32 before they can be
    // equal.
    EXPECT_EQ(ui::builtInImage("fridge.xpm").convertToFormat(QImage::Format_RGB32), expected);

    makeForm();
    showForm();
    const QImage painted = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The loops below use fixed coordinates. On a display with a pixel ratio other than 1 the grab
    // would have another size, and they would look in the wrong places.
    ASSERT_EQ(painted.size(), QSize(52, 77));
    EXPECT_EQ(painted.copy(QRect(kBorder, QSize(50, 75))), expected);
    // Rows 0 and 76 are the first and last of 77, and columns 0 and 51 the first and last of 52;
    // the four corners are covered by both loops.
    for (int x = 0; x < 52; ++x) {
        EXPECT_EQ(painted.pixel(x, 0), qRgb(0, 0, 0)) << x;
        EXPECT_EQ(painted.pixel(x, 76), qRgb(0, 0, 0)) << x;
    }
    for (int y = 0; y < 77; ++y) {
        EXPECT_EQ(painted.pixel(0, y), qRgb(0, 0, 0)) << y;
        EXPECT_EQ(painted.pixel(51, y), qRgb(0, 0, 0)) << y;
    }
}

TEST(ApplicationIcon, DrawsTheRefrigeratorAt32And16Pixels) {
    // `none` can be told from black because qRgb() sets the alpha to 255: black is 0xFF000000,
    // while 0 is fully transparent.
    const QRgb none = 0, black = qRgb(0, 0, 0), white = qRgb(255, 255, 255), silver = qRgb(192, 192, 192),
               grey = qRgb(128, 128, 128);
    struct Sample {
        int x, y;
        QRgb colour;
    };
    const struct {
        const char* file;
        int size;
        std::vector<Sample> samples;
    } icons[] = {
        {"kivak32.xpm", 32, {{0, 0, none},     {3, 5, none},    {28, 5, none},   {4, 0, none},   {27, 31, none},
                             {5, 0, black},    {4, 1, black},   {27, 30, black}, {5, 31, black}, {5, 1, white},
                             {25, 9, white},   {26, 1, silver}, {5, 10, silver}, {26, 10, grey}, {5, 11, black},
                             {26, 11, black},  {6, 3, black},   {7, 8, black},   {8, 3, white},  {6, 9, white},
                             {6, 2, white},    {5, 12, white},  {6, 14, black},  {7, 19, black}, {6, 20, white},
                             {26, 12, silver}, {5, 30, silver}, {26, 30, grey},  {25, 29, white}}},
        {"kivak16.xpm", 16, {{0, 0, none},   {1, 5, none},    {14, 5, none},    {2, 0, none},   {13, 15, none},
                             {3, 0, black},  {2, 1, black},   {13, 14, black},  {3, 1, white},  {12, 1, silver},
                             {3, 5, silver}, {12, 5, silver}, {3, 6, black},    {12, 6, black}, {4, 2, black},
                             {4, 4, black},  {4, 1, white},   {4, 5, silver},   {5, 3, white},  {4, 8, black},
                             {4, 10, black}, {4, 11, white},  {12, 14, silver}, {11, 13, white}}},
    };
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.file);
        const QImage image = ui::builtInImage(icon.file).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(icon.size, icon.size));
        for (const Sample& sample : icon.samples) {
            const QRgb pixel = image.pixel(sample.x, sample.y);
            // The colour stored under a fully transparent pixel means nothing, so any such pixel
            // is taken as 0 before comparing. A half-transparent pixel keeps its alpha and fails
            // against the opaque samples.
            EXPECT_EQ(qAlpha(pixel) == 0 ? 0 : pixel,
                      sample.colour == 0 ? 0
                                         : qRgba(qRed(sample.colour), qGreen(sample.colour), qBlue(sample.colour), 255))
                << sample.x << "," << sample.y;
        }
    }
    const QList<QSize> sizes = ui::applicationIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)) && sizes.contains(QSize(16, 16)));
    // The desktop's copies are the same pictures.
    for (int size : {16, 32}) {
        const QString png =
            QStringLiteral(KIVAK_TEST_DATA "/../../resources/icons/hicolor/%1x%1/apps/kivak.png").arg(size);
        // Premultiplying turns every fully transparent pixel into plain 0, so the two file formats
        // may keep different hidden colours there and the pictures still compare equal.
        EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  ui::builtInImage(size == 16 ? "kivak16.xpm" : "kivak32.xpm")
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << png.toStdString();
    }
}

// ---- Position from the settings file --------------------------------------------------------------------

TEST_F(FridgeTest, PositionComesFromTheSettingsFileOrIsReportedAndStartUpGoesOn) {
    // QRect::bottom() is the last row inside, not the edge after it, hence the + 1 in the first
    // case: on an area of 1080 rows from 0 it is 1079, and a fridge 77 high ends up at 1080 - 77 =
    // 1003.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Left is read and applied before Top. A bad or missing Left therefore stops at (0, 0) with
    // one report, though Top=7 would read, while a bad Top leaves the window at the Left already
    // taken, (30, 0). A missing key is reported like an empty text.
    const struct {
        const char* name;
        QByteArray settings;
        QPoint position;
        QStringList reports;
    } cases[] = {
        {"off screen: brought back whole", "Left=-20\r\nTop=5000\r\n", {screen.left(), screen.bottom() + 1 - 77}, {}},
        {"names without case, hex and blanks", "DefFood0=milk\r\nleft=$1F\r\nTOP= 12\r\n", {31, 12}, {}},
        {"bad Left: nothing moves", "Left=abc\r\nTop=7\r\n", {0, 0}, {notAnInteger("abc")}},
        {"bad Top: Left already moved", "Left=30\r\nTop=\r\n", {30, 0}, {notAnInteger("")}},
        {"missing Left", "Top=5\r\n", {0, 0}, {notAnInteger("")}},
        {"empty file", "", {0, 0}, {notAnInteger("")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        writeFile("Kivak.ini", c.settings);
        makeProgram();
        EXPECT_EQ(program->fridge().pos(), c.position);
        EXPECT_EQ(recorder.reports(), c.reports);
        // The window was built completely all the same.
        EXPECT_EQ(program->fridge().size(), QSize(52, 77));
        // A position that could not be read must not cut the start short: the notice timer has to
        // be running in every case.
        EXPECT_TRUE(part<QTimer>(program->fridge(), "Timer1")->isActive());
        program.reset();
    }
}

TEST_F(FridgeTest, AScreenThatChangesBringsAFridgeLeftOffItBackWholeForTheRunAndTheChosenPlaceStays) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // Where a larger screen, now gone, had it.
    const QPoint chosen(area.right() + 100, area.top() + 10);
    writeFile("Kivak.ini", QStringLiteral("Left=%1\r\nTop=%2\r\n").arg(chosen.x()).arg(chosen.y()).toLatin1());
    makeForm();
    // makeForm() does not read the settings. They are loaded here and a second window is made, so
    // that this one starts from the place in the file.
    document->loadSettings();
    form = std::make_unique<ui::FridgeWindow>(*document);
    showForm();
    // The nearest place that shows the whole fridge: the right edge moves in by the width of 52
    // and the height is kept. With right() at 1919 the window stands at 1920 - 52 = 1868.
    const QPoint whole(area.right() + 1 - 52, area.top() + 10);
    EXPECT_EQ(form->pos(), whole);
    // The window system puts it elsewhere, the screens change: the place stays the chosen one.
    form->move(area.right() + 300, area.top() + 10);
    // No real screen changes in a test, so the signal is raised by hand with the same area. The
    // wait that follows allows for the window being put back later, from the event loop.
    emit screen->availableGeometryChanged(area);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->pos() == whole; })) << form->pos().x() << "," << form->pos().y();
    EXPECT_EQ(document->position(), chosen);
    // Until the person drags it.
    const QPoint grip(11, 11), dropped(area.left() + 40, area.top() + 50);
    QTest::mousePress(form.get(), Qt::LeftButton, {}, grip);
    // The pointer goes to the wanted corner plus the grip, so a window that keeps the pressed
    // pixel under the pointer lands exactly on `dropped`.
    QTest::mouseMove(form.get(), form->mapFromGlobal(dropped + grip));
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, form->mapFromGlobal(dropped + grip));
    EXPECT_EQ(form->pos(), dropped);
    EXPECT_EQ(document->position(), dropped);
    // A move after the drag is the program's again.
    form->move(area.left() + 90, area.top() + 50);
    EXPECT_EQ(document->position(), dropped);
}

TEST_F(FridgeTest, ADirectoryNamedLikeTheSettingsFileIsNoSettingsFile) {
    // The folder counts as no file at all, so nothing is reported. An empty file, by contrast, is
    // reported for its missing Left.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Kivak.ini"));
    makeProgram();
    EXPECT_EQ(program->fridge().pos(), QPoint(0, 0));
    EXPECT_TRUE(recorder.boxes.empty());
}

// ---- Dragging ----------------------------------------------------------------------------------------------

TEST_F(FridgeTest, APressRecordsTheLeftButtonsClientPointOnly) {
    const struct {
        const char* name;
        Qt::MouseButton button;
        bool doubleClick;
        QPoint client;
        QPoint recorded;
    } cases[] = {
        {"left", Qt::LeftButton, false, {10, 30}, {10, 30}},
        {"left on the border", Qt::LeftButton, false, {50, 75}, {50, 75}},
        {"left double-click", Qt::LeftButton, true, {7, 8}, {7, 8}},
        {"right", Qt::RightButton, false, {10, 30}, {5, 6}},
        {"middle", Qt::MiddleButton, false, {10, 30}, {5, 6}},
    };
    makeForm();
    showForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a known press at (5, 6). The right and middle buttons must leave
        // that value standing, which could not be seen if the record began at the point they
        // click.
        QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(5, 6) + kBorder);
        // Without this check, a baseline that was never recorded would make the results below
        // meaningless.
        ASSERT_EQ(recordedPress(), QPoint(5, 6));
        if (c.doubleClick)
            QTest::mouseDClick(form.get(), c.button, {}, c.client + kBorder);
        else
            QTest::mouseClick(form.get(), c.button, {}, c.client + kBorder);
        EXPECT_EQ(recordedPress(), c.recorded);
    }
}

TEST_F(FridgeTest, DraggingWithTheLeftButtonKeepsThePressedPixelUnderThePointer) {
    const struct {
        const char* name;
        Qt::MouseButton button;
        QPoint pressClient;
        QList<QPoint> pointerSteps; // each relative to the press
        QPoint windowMoved;
    } cases[] = {
        {"left, 15 right and 4 down", Qt::LeftButton, {10, 30}, {{15, 4}}, {15, 4}},
        {"left, up and to the left", Qt::LeftButton, {0, 0}, {{-7, -3}}, {-7, -3}},
        {"left, a fast drag far outside", Qt::LeftButton, {49, 74}, {{400, 300}}, {400, 300}},
        {"left, several steps end where the pointer is", Qt::LeftButton, {25, 40}, {{1, 1}, {30, -2}, {6, 9}}, {6, 9}},
        {"right never moves it", Qt::RightButton, {10, 30}, {{15, 4}}, {0, 0}},
        {"middle never moves it", Qt::MiddleButton, {10, 30}, {{15, 4}}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeForm();
        form->move(100, 200);
        showForm();
        // Read after showing, because the window system may not have put the window at the place
        // asked for; only the distance moved is compared.
        const QPoint start = form->pos();
        const QPoint pressGlobal = form->mapToGlobal(c.pressClient + kBorder);
        QTest::mousePress(form.get(), c.button, {}, c.pressClient + kBorder);
        // The local point is worked out anew at each step since the window has moved in between.
        // Steps count from the press and do not add up: (1, 1), (30, -2), (6, 9) end at (6, 9),
        // not at (37, 8).
        for (const QPoint& step : c.pointerSteps)
            QTest::mouseMove(form.get(), form->mapFromGlobal(pressGlobal + step));
        EXPECT_EQ(form->pos() - start, c.windowMoved);
        QTest::mouseRelease(form.get(), c.button, {}, form->mapFromGlobal(pressGlobal + c.pointerSteps.last()));
        // The right button may have opened the menu, and a popup left open would take the mouse
        // events of the next case.
        part<QMenu>(form, "PopupMenu1")->close();
        form.reset();
    }
}

TEST_F(FridgeTest, AMoveWithTheLeftButtonHeldUsesTheLastPressWhichIsTheOriginBeforeAnyPress) {
    makeForm();
    form->move(100, 200);
    showForm();
    const QPoint local(20, 20);
    QMouseEvent move(QEvent::MouseMove, local, form->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &move);
    // Left = sx - DownX - 1 with DownX = 0.
    EXPECT_EQ(form->pos(), QPoint(100, 200) + local - kBorder);
}

// ---- Menu -------------------------------------------------------------------------------------------------

TEST_F(FridgeTest, MenuHasItsItemsInOrderWithTheShortcutShown) {
    makeForm();
    const QList<QAction*> actions = part<QMenu>(form, "PopupMenu1")->actions();
    // Stops here if the count is wrong; the comparison below then checks identity and order, not
    // just the texts.
    ASSERT_EQ(actions.size(), 5);
    const QList<QAction*> expected = {part<QAction>(form, "MList"), separator("N1"), part<QAction>(form, "MAbout"),
                                      separator("N2"), part<QAction>(form, "MExit1")};
    EXPECT_EQ(actions, expected);
    EXPECT_EQ(part<QAction>(form, "MList")->text(), "食品リスト(&L)");
    EXPECT_EQ(part<QAction>(form, "MAbout")->text(), "ﾊﾞｰｼﾞｮﾝ情報(&V)");
    EXPECT_EQ(part<QAction>(form, "MExit1")->text(), "終了(&X)");
    EXPECT_TRUE(separator("N1")->isSeparator());
    EXPECT_TRUE(separator("N2")->isSeparator());
    EXPECT_EQ(part<QAction>(form, "MList")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    // A shortcut on an action that sits only in a closed popup menu does not reach the window. The
    // action has to be added to the window as well for Ctrl+L to work.
    EXPECT_TRUE(form->actions().contains(part<QAction>(form, "MList")));
    EXPECT_EQ(part<QAction>(form, "MAbout")->shortcut(), QKeySequence());
    EXPECT_EQ(part<QAction>(form, "MExit1")->shortcut(), QKeySequence());
}

TEST_F(FridgeTest, RightClickOpensTheMenuAtThePointer) {
    makeForm();
    form->move(40, 50);
    showForm();
    const QPoint local = QPoint(10, 30) + kBorder;
    // Through the window, as the window system delivers it, so Qt makes the context-menu request itself.
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, local);
    ASSERT_TRUE(QTest::qWaitFor([&] { return part<QMenu>(form, "PopupMenu1")->isVisible(); }));
    EXPECT_EQ(part<QMenu>(form, "PopupMenu1")->pos(), form->mapToGlobal(local));
    // The right press must open the menu without dragging or shifting the window.
    EXPECT_EQ(form->pos(), QPoint(40, 50));
    part<QMenu>(form, "PopupMenu1")->close();
}

TEST_F(FridgeTest, MenuItemAndCtrlLOpenTheSameFoodListModally) {
    ui::FridgeWindow& fridge = startProgram();
    const struct {
        const char* name;
        std::function<void()> choose;
    } ways[] = {
        {"menu item", [&] { part<QAction>(fridge, "MList")->trigger(); }},
        {"Ctrl+L", [&] { QTest::keyClick(&fridge, Qt::Key_L, Qt::ControlModifier); }},
    };
    QWidget* first = nullptr;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Shortcuts are delivered to the active window only, and the list closed in the round
        // before may have left another state behind.
        fridge.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fridge));
        QWidget* shown = nullptr;
        // Must be queued before choose(), which does not return while the modal list is open. The
        // timer fires inside the list's own event loop, notes the window and closes it; without it
        // the test would hang.
        QTimer::singleShot(0, [&] {
            shown = QApplication::activeModalWidget();
            if (shown) shown->close();
        });
        way.choose();
        ASSERT_NE(program->foodList(), nullptr);
        EXPECT_EQ(shown, program->foodList());
        EXPECT_FALSE(program->foodList()->isVisible());
        // The first way's window is kept for comparison, so the second way has to open the same
        // object and not a new list.
        if (!first) first = shown;
        EXPECT_EQ(shown, first);
    }
}

TEST_F(FridgeTest, VersionMessageIsOnePlainBoxOfExactlyTwoLines) {
    makeForm();
    part<QAction>(form, "MAbout")->trigger();
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].kind, RecordedBox::Message);
    const QStringList lines = recorder.boxes[0].text.split('\n');
    // Has to stop the test on failure, because lines[1] is read below.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Zumelto Ver " KIVAK_VERSION);
    EXPECT_FALSE(lines[1].trimmed().isEmpty());
    EXPECT_FALSE(lines[1].contains('\r'));
    // Every character survives code page 932.
    EXPECT_EQ(ui::fromCp932Bytes(ui::toCp932Bytes(lines[1])), lines[1]);
}

// ---- Start-up notices ------------------------------------------------------------------------------------

bool hasTimers(QObject* object) {
    // Asks the event dispatcher, so a timer begun with startTimer() counts too. A QTimer is
    // registered under itself and not under its parent, which is why the window and Timer1 are
    // asked about separately.
    return !QAbstractEventDispatcher::instance()->registeredTimers(object).isEmpty();
}

TEST_F(FridgeTest, NoticesNameNearAndExpiredFoodsInListOrderByTodaysStatuses) {
    fixDay();
    const QString expired = "の賞味期限が切れています｡", near = "の賞味期限が近づいています｡";
    // The stored statuses are those of an earlier day: each notice tells today's. A best-before text that does
    // not read as a date keeps its stored status.
    const struct {
        const char* name;
        // Today is 2024/06/10. In the first case a (06/08) has expired and b (06/11) and f (06/12)
        // are near, whatever was stored; c (06/20) is far off and d has no date, so both stay
        // silent; e cannot be read and keeps its stored 2, which is told as expired.
        std::vector<Food> foods;
        // The other cases fix the edges: a best-before of today is near and not yet expired, an
        // empty name leaves just the ending, an unreadable date with the unknown status 3 says
        // nothing, and the notices follow the sorted list, not the order in the store.
        QStringList notices;
    } cases[] = {
        {"stale statuses",
         {foodEntry("a", "2024/06/01", "2024/06/08", -1, 1), foodEntry("b", "2024/06/01", "2024/06/11", -1, 0),
          foodEntry("c", "2024/06/01", "2024/06/20", -1, 2), foodEntry("d", "2024/06/01", "-----", -1, 1),
          foodEntry("e", "2024/06/01", "someday", -1, 2), foodEntry("f", "2024/06/01", "2024/06/12", -1, -1)},
         {"a" + expired, "b" + near, "e" + expired, "f" + near}},
        {"empty list", {}, {}},
        {"no date and unknown statuses",
         {foodEntry("a", "2024/06/01", "-----", -1, 2), foodEntry("b", "2024/06/01", "x", -1, 3)},
         {}},
        {"empty name", {foodEntry("", "2024/06/01", "2024/06/10", -1, 0)}, {near}},
        {"list order is name order after loading",
         {foodEntry("なし", "2024/06/01", "2024/06/12", -1, 0), foodEntry("あじ", "2024/06/01", "2024/06/09", -1, 0)},
         {"あじ" + expired, "なし" + near}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        writeStore(c.foods);
        ui::FridgeWindow& fridge = startProgram();
        // Timer1 stopping is the sign that all the notices have been given; only then can the list
        // be compared as a whole, extra ones included.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !part<QTimer>(fridge, "Timer1")->isActive(); }, 3000));
        EXPECT_EQ(recorder.messages(), c.notices);
        EXPECT_TRUE(recorder.reports().isEmpty());
        // The foods stay as they were read, so that a store nobody touched is written back the same.
        for (const Food& stored : c.foods)
            for (const Food& food : program->document().foods())
                if (food.name == stored.name) {
                    // Foods are matched by name since loading sorts them. Today's statuses serve
                    // the notices only and must not be written into the document.
                    EXPECT_EQ(food.status, stored.status) << text::fromCp932(food.name);
                }
        // Nothing keeps ticking once the notices are done.
        EXPECT_FALSE(hasTimers(&fridge));
        EXPECT_FALSE(hasTimers(part<QTimer>(fridge, "Timer1")));
        program.reset();
    }
}

TEST_F(FridgeTest, NoticesComeOncePerRun) {
    fixDay();
    writeStore({foodEntry("a", "2024/06/01", "2024/06/02", -1, 0)});
    ui::FridgeWindow& fridge = startProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.messages().size() == 1; }, 3000));
    // Showing the fridge again, and opening the list, are the occasions on which the notices might
    // start over.
    fridge.hide();
    fridge.show();
    // Queued first because trigger() blocks while the list is open; this closes it from within.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    part<QAction>(fridge, "MList")->trigger();
    // A repeated notice would need the event loop to run before it appeared, so counting at once
    // would prove nothing.
    QTest::qWait(350);
    EXPECT_EQ(recorder.messages().size(), 1);
    EXPECT_FALSE(part<QTimer>(fridge, "Timer1")->isActive());
}

TEST_F(FridgeTest, TicksWaitForTheVisibleFridge) {
    fixDay();
    writeStore({foodEntry("a", "2024/06/01", "2024/06/11", -1, 1)});
    // Made but not started, so the fridge exists with its timer running and is not yet shown.
    makeProgram();
    // Lets ticks come while the fridge is hidden: they must neither give the notice nor stop the
    // timer.
    QTest::qWait(350);
    EXPECT_TRUE(part<QTimer>(program->fridge(), "Timer1")->isActive()) << "fridge not visible";
    EXPECT_TRUE(recorder.boxes.empty());

    program->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.messages().isEmpty(); }, 3000));
    EXPECT_EQ(recorder.messages(), QStringList{"aの賞味期限が近づいています｡"});
    EXPECT_FALSE(part<QTimer>(program->fridge(), "Timer1")->isActive());
}

TEST_F(FridgeTest, ABadPositionIsReportedBeforeTheFridgeIsMadeAndTheNoticesComeLater) {
    fixDay();
    writeFile("Kivak.ini", "Left=x\r\n");
    writeStore({foodEntry("a", "2024/06/01", "2024/06/02", -1, 2)});
    // Starts as true so that the test also fails if the report never comes and the hook is never
    // run.
    bool fridgeMadeDuringReport = true;
    recorder.onShow = [&](const RecordedBox& box) {
        if (box.kind != RecordedBox::ExceptionReport) return;
        // A real box runs its own event loop here, for as long as the user reads it.
        fridgeMadeDuringReport = madeFridge() != nullptr;
        // Runs the event loop inside the report as a real box would, giving a notice the chance to
        // slip in too early.
        QTest::qWait(350);
    };
    makeProgram();
    // The hook refers to a local variable and is meant for the report alone, so it is taken out
    // before the notices bring further boxes.
    recorder.onShow = nullptr;
    EXPECT_FALSE(fridgeMadeDuringReport);
    EXPECT_EQ(recorder.reports(), QStringList{notAnInteger("x")});
    // Checked before start(): the time spent in the report must not have brought out the notice
    // for the expired food.
    EXPECT_TRUE(recorder.messages().isEmpty());
    EXPECT_TRUE(part<QTimer>(program->fridge(), "Timer1")->isActive());

    program->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.messages().isEmpty(); }, 3000));
    EXPECT_EQ(recorder.messages(), QStringList{"aの賞味期限が切れています｡"});
}

} // namespace
} // namespace kivak::test
