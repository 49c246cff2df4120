#pragma once
// The fridge window: the program's main window, its picture, dragging, menu, saving and the start-up
// notices.
#include <QWidget>

class QMenu;
class QAction;
class QTimer;
class QLabel;

namespace kivak::ui {

// Runs the whole program: application object, Form1, FoodList, the event loop, teardown. Returns 0.
int runApplication(int argc, char** argv);

// The fridge picture's size; the window is one pixel larger on every side.
inline constexpr int kFridgeClientWidth = 50;
inline constexpr int kFridgeClientHeight = 75;

} // namespace kivak::ui

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Writes Left/Top into the settings file, then has FoodList write the food store. Throws on failure.
    void SaveSettings();
    // The end-of-session answer: saves and returns true, or reports the failure and returns false.
    bool WMQueryEndSession();

    QMenu* PopupMenu1 = nullptr;
    QAction* MList = nullptr;
    QAction* N1 = nullptr;
    QAction* MAbout = nullptr;
    QAction* N2 = nullptr;
    QAction* MExit1 = nullptr;
    QTimer* Timer1 = nullptr;
    QLabel* Image1 = nullptr;
    int DownX = 0;
    int DownY = 0;

public slots:
    void MListClick();
    void MAboutClick();
    void MExit1Click();
    void Timer1Timer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildComponents();
    void FormCreate();
    void FormPaint();

    bool mappedSinceShow_ = false;
};

extern TForm1* Form1;
