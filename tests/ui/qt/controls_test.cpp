// Labels, buttons, panels and images over Qt, driven with real input events
// and read back from the widgets and their pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/ustring.h"
#include "guitest.h"
#include "ui/controls.h"
#include "ui/qt/qtpeers.h"
#include "ui/trayicon.h"

namespace {

using namespace hm::ui;
using hm::ui::qt::WidgetOf;

std::vector<unsigned char> ReadIcon(const char* name) {
    const std::string bytes = hm::test::ReadFile(std::string(HM_ICON_DIR) + "/" + name);
    return {bytes.begin(), bytes.end()};
}

class Controls : public ::testing::Test {
  protected:
    void SetUp() override {
        form_ = CreateForm<TForm>(nullptr);
        form_->SetClientSize(300, 200);
        form_->SetFont({.Name = u"No Such Face", .Height = -11, .Color = TColor::clWindowText});
    }
    void TearDown() override { delete form_; }
    void ShowForm() {
        form_->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    }
    QWidget* Window() { return hm::ui::qt::WindowOf(*form_); }
    TLabel* NewLabel(std::u16string caption) {
        auto* label = new TLabel(form_);
        label->SetParent(form_);
        label->SetBounds(5, 6, 1, 1);
        label->SetCaption(std::move(caption));
        return label;
    }
    TForm* form_ = nullptr;
};

// ---- Labels ----

TEST_F(Controls, AutoSizeLabelTakesTheSizeOfItsTextShownAsItIs) {
    const QFontMetrics metrics(Window()->font());
    struct Case {
        std::u16string caption;
        QString shown;
        int lines;
    };
    const std::vector<Case> cases = {
        {u"Copyright", "Copyright", 1},
        // No markup and no access keys: what the version block says is shown.
        {u"<b>bold</b> & &x", "<b>bold</b> & &x", 1},
        {u"two\nlines", "two\nlines", 2},
        // An empty caption measures as a blank: the label does not vanish.
        {u"", "", 1},
    };
    for (const auto& c : cases) {
        TLabel* label = NewLabel(c.caption);
        auto* widget = qobject_cast<QLabel*>(WidgetOf(*label));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->text(), c.shown);
        EXPECT_EQ(widget->textFormat(), Qt::PlainText);
        EXPECT_EQ(widget->pos(), QPoint(5, 6)) << "AutoSize keeps the place";
        EXPECT_EQ(widget->size(), QSize(label->Width(), label->Height()));
        EXPECT_GE(label->Width(), metrics.horizontalAdvance(c.shown.section(u'\n', 0, 0)));
        EXPECT_GT(label->Width(), 0);
        EXPECT_EQ(label->Height(), c.lines * metrics.height()) << hm::ToUtf8(c.caption);
        delete label;
    }
    // Without AutoSize the bounds are the ones set.
    TLabel* fixed = NewLabel(u"A rather long caption");
    fixed->SetAutoSize(false);
    fixed->SetBounds(1, 2, 10, 40);
    EXPECT_EQ(WidgetOf(*fixed)->geometry(), QRect(1, 2, 10, 40));
}

TEST_F(Controls, WordWrapKeepsTheWidthAndBreaksAtBlanksOnly) {
    const QFontMetrics metrics(Window()->font());
    struct Case {
        std::u16string caption;
        int width;
        int lines;
    };
    const std::vector<Case> cases = {
        {u"one two three four five six", metrics.horizontalAdvance("three four") + 2, 3},
        // A word longer than the width widens the label; it is never cut.
        {u"http://hollowmere.example.org/", 28, 1},
        {u"コメント", 10, 1},
    };
    for (const auto& c : cases) {
        auto* label = new TLabel(form_);
        label->SetParent(form_);
        // As a program sets it at run time: an empty label shrinks to a
        // blank's width, so the caption comes before the width.
        label->SetCaption(c.caption);
        label->SetWordWrap(true);
        label->SetBounds(0, 0, c.width, 13);
        auto* widget = qobject_cast<QLabel*>(WidgetOf(*label));
        EXPECT_EQ(widget->text().count(u'\n') + 1, c.lines) << hm::ToUtf8(c.caption);
        EXPECT_EQ(label->Height(), c.lines * metrics.height());
        for (const QString& line : widget->text().split(u'\n'))
            EXPECT_LE(metrics.horizontalAdvance(line), label->Width());
        if (c.lines == 1) {
            EXPECT_EQ(widget->text(), hm::ui::qt::Q(c.caption));
        } else {
            EXPECT_EQ(widget->text(), QStringLiteral("one two\nthree four\nfive six"));
            EXPECT_LE(label->Width(), c.width);
        }
        delete label;
    }
}

TEST_F(Controls, LabelClickIsALeftPressAndReleaseOverIt) {
    TLabel* label = NewLabel(u"click me");
    int clicks = 0;
    label->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, label);
        ++clicks;
    };
    ShowForm();
    QWidget* widget = WidgetOf(*label);
    const QPoint centre = widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, centre);
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(widget, Qt::MiddleButton, {}, centre);
    QTest::mousePress(widget, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(-3, -3));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Controls, ColoursAndFontsOfTheirOwnOrTheParents) {
    TLabel* inherits = NewLabel(u"inherits");
    TLabel* own = NewLabel(u"WWWWWW");
    own->SetBounds(5, 40, 1, 1);
    own->SetColor(TColor::clBtnFace);
    own->SetFont({.Name = u"No Such Face", .Height = -20, .Color = TColor::clBlue});
    own->SetCursor(TCursor::crHandPoint);
    ShowForm();

    EXPECT_EQ(WidgetOf(*inherits)->font().pixelSize(), 11);
    EXPECT_FALSE(WidgetOf(*inherits)->autoFillBackground());
    QWidget* ownWidget = WidgetOf(*own);
    EXPECT_EQ(ownWidget->font().pixelSize(), 20);
    EXPECT_GT(own->Height(), inherits->Height());
    EXPECT_EQ(ownWidget->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(WidgetOf(*inherits)->cursor().shape(), Qt::ArrowCursor);
    const QImage pixels = ownWidget->grab().toImage();
    int blue = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor c = pixels.pixelColor(x, y);
            blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
        }
    }
    EXPECT_GT(blue, 10) << "the text is drawn in blue";
    EXPECT_EQ(pixels.pixel(0, 0), hm::ui::qt::ColorOf(TColor::clBtnFace).rgb());

    // Back to the parent's font.
    own->SetParentFont(true);
    EXPECT_EQ(ownWidget->font().pixelSize(), 11);
    EXPECT_EQ(own->Height(), inherits->Height());
}

// ---- Buttons ----

TEST_F(Controls, ButtonSetsItsFormsModalResultAndThenFiresOnClick) {
    auto* panel = new TPanel(form_);
    panel->SetParent(form_);
    panel->SetBounds(0, 0, 200, 100);
    auto* button = new TButton(form_);
    button->SetParent(panel);
    button->SetBounds(10, 10, 75, 25);
    button->SetCaption(u"OK");
    button->SetModalResult(mrOk);
    std::vector<TModalResult> seen;
    button->OnClick = [&](TObject*) { seen.push_back(form_->ModalResult()); };
    ShowForm();
    auto* widget = qobject_cast<QPushButton*>(WidgetOf(*button));
    EXPECT_EQ(widget->text(), QStringLiteral("OK"));
    QTest::mouseClick(widget, Qt::LeftButton);
    widget->setFocus();
    form_->SetModalResult(mrNone);
    QTest::keyClick(widget, Qt::Key_Space);
    EXPECT_EQ(seen, (std::vector<TModalResult>{mrOk, mrOk}));
}

// ---- Images ----

TEST_F(Controls, ImageTakesThePicturesSizeAndShowsItsPixels) {
    const auto png = ReadIcon("about-64.png");
    const QImage source = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG")
                              .convertToFormat(QImage::Format_ARGB32);
    struct Case {
        bool autoSize;
        bool stretch;
        QSize size;
        QImage expected;
        int tolerance;
    };
    const std::vector<Case> cases = {
        {true, true, {64, 64}, source, 0},
        // Not stretched: the picture's top-left corner at its own size.
        {false, false, {32, 32}, source.copy(0, 0, 32, 32), 0},
        {false,
         true,
         {32, 32},
         source.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
         40},
    };
    ShowForm();
    for (const auto& c : cases) {
        auto* image = new TImage(form_);
        image->SetParent(form_);
        image->SetBounds(8, 8, 32, 32);
        image->SetAutoSize(c.autoSize);
        image->SetStretch(c.stretch);
        image->LoadPng(png.data(), png.size());
        EXPECT_EQ(image->Picture().Width(), 64);
        EXPECT_EQ(WidgetOf(*image)->size(), c.size);
        const QImage shown =
            WidgetOf(*image)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), c.expected.size());
        int wrong = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor want = c.expected.pixelColor(x, y);
                const QColor got = shown.pixelColor(x, y);
                if (want.alpha() == 255 && (std::abs(want.red() - got.red()) > c.tolerance ||
                                            std::abs(want.green() - got.green()) > c.tolerance ||
                                            std::abs(want.blue() - got.blue()) > c.tolerance))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "stretch " << c.stretch;
        delete image;
    }
}

TEST_F(Controls, BytesThatAreNoPngLeaveThePictureEmpty) {
    auto png = ReadIcon("about-64.png");
    const std::vector<std::vector<unsigned char>> inputs = {
        {},
        {'n', 'o', 't', ' ', 'p', 'n', 'g'},
        std::vector<unsigned char>(png.begin(), png.begin() + 60),  // cut short
    };
    for (const auto& bytes : inputs) {
        auto* image = new TImage(form_);
        image->SetParent(form_);
        image->SetBounds(1, 2, 30, 40);
        image->SetAutoSize(true);
        image->LoadPng(bytes.data(), bytes.size());
        EXPECT_EQ(image->Picture().Width(), 0);
        EXPECT_TRUE(image->Picture().Png().empty());
        EXPECT_EQ(WidgetOf(*image)->geometry(), QRect(1, 2, 30, 40));
        delete image;
    }
}

// ---- Panels ----

TEST_F(Controls, PanelHoldsItsControlsAndDrawsItsBevels) {
    auto* panel = new TPanel(form_);
    panel->SetParent(form_);
    panel->SetBounds(8, 8, 200, 120);
    panel->SetBevelInner(TBevelCut::bvRaised);
    panel->SetBevelOuter(TBevelCut::bvLowered);
    auto* label = new TLabel(form_);
    label->SetParent(panel);
    label->SetBounds(88, 16, 1, 1);
    label->SetCaption(u"inside");
    ShowForm();
    EXPECT_EQ(WidgetOf(*label)->mapTo(Window(), QPoint(0, 0)), QPoint(96, 24));
    EXPECT_EQ(label->ParentForm(), form_);

    const QImage pixels = WidgetOf(*panel)->grab().toImage();
    const QPalette palette = WidgetOf(*panel)->palette();
    const QRgb dark = palette.color(QPalette::Dark).rgb();
    const QRgb light = palette.color(QPalette::Light).rgb();
    // Outer lowered: dark above and left, light below and right; the inner
    // raised edge inside it the other way round.
    EXPECT_EQ(pixels.pixel(5, 0), dark);
    EXPECT_EQ(pixels.pixel(0, 5), dark);
    EXPECT_EQ(pixels.pixel(5, 119), light);
    EXPECT_EQ(pixels.pixel(199, 5), light);
    EXPECT_EQ(pixels.pixel(5, 1), light);
    EXPECT_EQ(pixels.pixel(5, 118), dark);
    EXPECT_EQ(pixels.pixel(100, 100), palette.color(QPalette::Window).rgb());

    // The panel going first takes the label's widget along; freeing the
    // label afterwards must not touch it again.
    delete panel;
    delete label;
}

}  // namespace
