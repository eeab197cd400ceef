// The one application object of the null peers' test program.
#include <gtest/gtest.h>

#include "ui/application.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    hm::ui::TApplication application;
    hm::ui::Application->SetTitle(u"Hollowmere");
    return RUN_ALL_TESTS();
}
