// The one application object of a Win32 test program.
#include <gtest/gtest.h>

#include "ui/forms.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    hm::ui::TApplication application;
    application.SetTitle(u"Hollowmere");
    return RUN_ALL_TESTS();
}
