// The features that follow the machine in place hear of it in the order they
// were added, and not at all once they stopped following.
#include <string>
#include <vector>

#include "app/document.h"
#include "app/file_feature.h"
#include "app_test_support.h"

namespace {

class TRecordingListener final : public TDocumentListener {
public:
    TRecordingListener(std::string Name, std::vector<std::string>& Heard) : Name(std::move(Name)), Heard(Heard) {}
    void MachineLoaded(const std::string& FileName) override {
        Heard.push_back(Name + " loaded " + FileName.substr(FileName.rfind('/') + 1));
    }
    void MachineClosed() override { Heard.push_back(Name + " closed"); }
    void BeforeDraw() override { Heard.push_back(Name + " drawing"); }

private:
    std::string Name;
    std::vector<std::string>& Heard;
};

class DocumentListeners : public TControlFixture {};

TEST_F(DocumentListeners, HearTheMachineComeAndGoInOrderUntilRemoved) {
    std::vector<std::string> Heard;
    TRecordingListener First("first", Heard), Second("second", Heard);
    TDocument& Document = Control->Document();
    Document.AddListener(First);
    Document.AddListener(Second);

    // A machine read over none, then drawn: no close before the load.
    ASSERT_TRUE(Control->Files().OpenMachineFile(VOSTREL_TEST_DATA "/sample_machine.mch"));
    Control->ViewFeature().Draw();
    EXPECT_EQ(Heard, (std::vector<std::string>{"first loaded sample_machine.mch", "second loaded sample_machine.mch",
                                               "first drawing", "second drawing"}));

    Heard.clear();
    Document.RemoveListener(First);
    ASSERT_TRUE(Control->Files().CloseMachine(true));
    // Without a machine nothing is drawn, so no one is asked.
    Control->ViewFeature().Draw();
    EXPECT_EQ(Heard, (std::vector<std::string>{"second closed"}));
    Document.RemoveListener(Second);
}

}  // namespace
