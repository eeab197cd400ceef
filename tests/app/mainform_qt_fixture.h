// The main window's fixture with the Qt widgets that the Qt tests drive.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeView>
#include <QWidget>

#include "mainform_fixture.h"
#include "ui/qt/qtpeers.h"

namespace hm::test {

class QtMainFormFixture : public MainFormFixture {
  protected:
    void Show() {
        form_->ShowFirstTime();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    }
    QWidget* Window() { return ui::qt::WindowOf(*form_); }
    QTreeView* Tree() { return ui::qt::WidgetOf(*form_->ListViewCommands); }
};

}  // namespace hm::test
