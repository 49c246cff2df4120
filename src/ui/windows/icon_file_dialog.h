#pragma once
// The icon file dialog: a file dialog with a preview of the highlighted file's icon at the two sizes the palette
// and the food list will keep of it.
#include <QFileDialog>

class QLabel;

namespace kivak::ui {

class IconFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit IconFileDialog(QWidget* parent = nullptr);

    // Shows the icon of the file at `path` as the program would store it; nothing for a file it cannot read.
    void preview(const QString& path);
    // Previews the file highlighted in the list.
    void previewHighlighted();

    QLabel* large = nullptr; // 32x32
    QLabel* small = nullptr; // 16x16
};

} // namespace kivak::ui
