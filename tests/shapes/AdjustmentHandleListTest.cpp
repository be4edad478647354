/*
 * Checks the adjustment handle list. Handles come back by index in the order they were added, as
 * the same shared pointers, and Clear empties the list. An index outside 0 to count minus one,
 * whether the list is empty or not, raises EListError with the index in its message.
 */
#include "shapes/VX.Shape.AdjustmentHandleList.h"

#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(AdjustmentHandleListTest, KeepsHandlesInInsertionOrderUntilCleared) {
    auto list = NewAdjustmentHandleList();
    EXPECT_EQ(list->GetHandleCount(), 0);
    IvxShapeAdjustmentHandlePtr handles[3];
    for (int i = 0; i < 3; ++i) {
        handles[i] = std::make_shared<test::InertHandle>(float(i + 1));
        list->AddHandle(handles[i]);
    }
    ASSERT_EQ(list->GetHandleCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->GetHandle(i), handles[i]) << i;
    list->Clear();
    EXPECT_EQ(list->GetHandleCount(), 0);
}

TEST(AdjustmentHandleListTest, IndexesOutsideTheEntriesRaiseTheRangeError) {
    auto list = NewAdjustmentHandleList();
    // An empty list rejects even index 0.
    EXPECT_THROW(list->GetHandle(0), EListError);
    list->AddHandle(std::make_shared<test::InertHandle>());
    list->AddHandle(std::make_shared<test::InertHandle>());
    // A negative index, one equal to the count, and a very large one each give the same formatted
    // message with their own value.
    for (int index : {-1, 2, 1 << 30}) {
        EXPECT_EQ(test::MessageOf([&] { list->GetHandle(index); }),
                  Format("List index out of bounds (%d)", index));
    }
    EXPECT_NO_THROW(list->GetHandle(1));
}

} // namespace
} // namespace vx
