#pragma once
// The fridge window: the program's main window with its picture, dragging, menu and the start-up notices. Where
// the user puts it goes to the document as it moves; ending the program is the program's business.
#include <QWidget>

class QMenu;
class QAction;
class QTimer;
class QLabel;

namespace kivak::ui {

class FridgeDocument;

// The fridge picture's size; the window is one pixel larger on every side.
inline constexpr int kFridgeClientWidth = 50;
inline constexpr int kFridgeClientHeight = 75;

class FridgeWindow : public QWidget {
    Q_OBJECT
public:
    // Stands where the document says.
    explicit FridgeWindow(FridgeDocument& document, QWidget* parent = nullptr);

signals:
    // The menu's "食品リスト(&L)" or Ctrl+L.
    void foodListRequested();
    // The menu's "終了(&X)", or the window system's request to close the fridge.
    void exitRequested();
    // The first paint after each showing: the window is mapped.
    void shownOnScreen();

public slots:
    // The program has put the foods in: the start-up notices may come.
    void foodsArrived();
    // Shows the food list modally, then takes the focus back.
    void openFoodList();
    void showVersion();
    void showStartupNotices();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWidgets();
    void becomeActive();
    // Whether a drag is left to the window system rather than followed by moving the window.
    bool compositorCarriesDrags() const;

    FridgeDocument& document_;
    // Its parts; their object names are the layout's.
    QMenu* menu_ = nullptr;
    QAction* foodListAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QTimer* noticeTimer_ = nullptr;
    QLabel* picture_ = nullptr;
    // Where the left button last went down, in client coordinates.
    QPoint pressedAt_;
    bool compositorDrags_ = false; // this press's drag is the compositor's to carry
    bool compositorAsked_ = false; // and the compositor was asked to
    bool foodsArrived_ = false;
    bool tickCameEarly_ = false; // a notice tick found the foods still being read
    bool mappedSinceShow_ = false;
    QPoint requestedPosition_;
    bool placementHonoured_ = true; // the window stands where the program put it
    bool dragging_ = false;         // the person is moving it with the left button
};

} // namespace kivak::ui
