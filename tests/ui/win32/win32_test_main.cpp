// One application object for the whole test program, as in the program.
#include <gtest/gtest.h>

#include "ui/application.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    hm::ui::TApplication application;
    hm::ui::Application->SetTitle(u"Hollowmere");
    return RUN_ALL_TESTS();
}
