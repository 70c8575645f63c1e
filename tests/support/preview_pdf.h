#pragma once

// The printout of a print preview, saved as PDF through its "Запис в PDF"
// button, as a clerk keeps a report.

#include "support/modal.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QTest>

namespace morlenta::test {

// The next print preview that opens is looked at, saved to `path` and closed.
inline void savePreviewAsPdf(const QString &path, std::function<void(QPrintPreviewDialog *)> look = {})
{
    onDialog<QPrintPreviewDialog>([path, look](QPrintPreviewDialog *preview) {
        if (look)
            look(preview);
        auto *save = preview->findChild<QAction *>(QStringLiteral("actPdf"));
        if (!save) {
            ADD_FAILURE() << "no \"Запис в PDF\" in the preview";
            preview->reject();
            return;
        }
        onDialog<QFileDialog>([path](QFileDialog *f) {
            auto *name = f->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        save->trigger();
        preview->reject();
    });
}

} // namespace morlenta::test
