#include "ui/windows/icon_file_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/platform/icon_loader.h"
#include "ui/platform/look.h"
#include "ui/platform/pixmaps.h"
#include "ui/platform/window_manager.h"

namespace kivak::ui {

namespace {

QLabel* pictureBox(QWidget* parent, const char* name, int side) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFixedSize(side, side);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

IconFileDialog::IconFileDialog(QWidget* parent) : QFileDialog(parent, QStringLiteral("ｱｲｺﾝの追加")) {
    setObjectName(QStringLiteral("OPDlg"));
    // The preview needs Qt's own dialog: a desktop's native one takes no widget of ours.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFiles);
    setNameFilter(QStringLiteral("ｱｲｺﾝ (*.ico)"));
    setDefaultSuffix(QStringLiteral("ico"));
    setFont(japaneseUiFont());
    offerOnlyClose(this);
    // The dialog sized its detail columns for short English texts in its first font.
    if (auto* details = findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int column = 1; column < details->header()->count(); ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("IconPreview"));
    frame->setAccessibleName(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setMinimumWidth(72);
    large = pictureBox(frame, "Preview32", 32);
    small = pictureBox(frame, "Preview16", 16);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    column->addWidget(large, 0, Qt::AlignHCenter);
    column->addWidget(small, 0, Qt::AlignHCenter);
    column->addStretch();
    // Beside the file list, which the dialog's grid holds in its second row.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(frame, 1, grid->columnCount(), 1, 1);

    // A file is highlighted by a click, by the arrow keys, or by typing its name, which selects it in the list.
    if (auto* files = findChild<QListView*>(QStringLiteral("listView")); files && files->selectionModel()) {
        connect(files->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &IconFileDialog::previewHighlighted);
        connect(files->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &IconFileDialog::previewHighlighted);
    }
}

void IconFileDialog::previewHighlighted() {
    auto* files = findChild<QListView*>(QStringLiteral("listView"));
    const QModelIndex current = files ? files->currentIndex() : QModelIndex();
    // The file under the cursor where it is among the chosen ones; else the first chosen one.
    if (current.isValid() && files->selectionModel()->isSelected(current))
        preview(current.data(QFileSystemModel::FilePathRole).toString());
    else
        preview(selectedFiles().value(0));
}

void IconFileDialog::preview(const QString& path) {
    large->clear();
    small->clear();
    // Only regular files: a folder or a device is nothing to preview.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    try {
        const LoadedIcon icon = loadIconFile(QFile::encodeName(path).toStdString());
        large->setPixmap(QPixmap::fromImage(toQImage(icon.large)));
        small->setPixmap(QPixmap::fromImage(toQImage(icon.small)));
    } catch (...) {
        // A file that is no icon shows nothing; choosing it still reports why, as before.
    }
}

} // namespace kivak::ui
