// Solutions written into the DEVMODE and printer data: every value type in
// its width, refused types and ITEMs without a value, a write that fails
// after earlier ones, long changed lists and exhausted memory.
#include "cnst_fixture.h"

#include "common/ddd_query.h"

#include <cstring>
#include "standin/kernel32.h"

namespace {

using cf::EngineTest;
using nlohmann::json;

using List = std::vector<WORD>;

class Solutions : public EngineTest {
  protected:
    // A model whose device constraints are the solution lists given.
    void withSolutions(const std::vector<json>& lists) {
        json m = cf::baseModel();
        for (const json& l : lists)
            cf::addDeviceConstraint(m, cf::constraint(16, CNST_ACT_CHANGE, json::array(), l));
        load(m);
    }
    // Fetches the device constraint record by id, applies its solution to dm and pd, and frees the
    // record whatever the result.
    WORD apply(WORD id, CnstChangedList* changed) {
        void* rec = nullptr;
        EXPECT_EQ(
            ddd_GetDataByIDX(1, handle.main, handle.linked, DDD_CAT_DEVCONSTRAINT, id, 0, &rec),
            DDD_OK);
        WORD r = cnstUtil_ApplySolution(&dm, &pd, static_cast<DddConstraint*>(rec), changed);
        ddd_Free(&rec, DDD_CAT_ANY);
        return r;
    }
    // Reads a string setting back through ddm_GetValue; only the str member of the cell is used.
    std::u16string text(DDMID id) {
        WORD type = 0;
        DWORD size = 0;
        CdmValue cell{};
        EXPECT_EQ(ddm_GetValue(id, &dm, &pd, &type, &size, &cell), DDM_OK);
        return std::u16string(static_cast<const char16_t*>(cell.str));
    }
};

json item(int ddmid, int type, json value) {
    return {{"ddmid", ddmid}, {"type", type}, {"value", value}};
}

TEST_F(Solutions, EveryValueTypeIsWrittenInItsWidthAndEverySettingListed) {
    // Types 1, 5, 6, 10, 11 and 20 are each written once, and the neighbours 7 and 17 set below
    // keep their values, so no write spills past its field's width.
    withSolutions(
        {json::array({item(18, 1, 1), item(16, 5, -3), item(275, 6, 65535), item(364, 10, -123456),
                      item(369, 11, 4275878552LL), item(358, 20, "Draft"), item(1033, 6, 1234)})});
    set(7, 2); // its neighbour stays as it was
    set(17, 77);
    CnstChangedList changed{};
    ASSERT_EQ(apply(1, &changed), CNST_CHANGED);
    EXPECT_EQ(get(18), 1);
    EXPECT_EQ(get(16), -3);
    EXPECT_EQ(get(7), 2);
    EXPECT_EQ(get(17), 77);
    EXPECT_EQ(get(275), 65535);
    EXPECT_EQ(get(364), -123456);
    EXPECT_EQ((DWORD)get(369), 4275878552u);
    EXPECT_EQ(text(358), u"Draft");
    EXPECT_EQ(get(1033), 1234) << "printer data too";
    // Seven ids come back in write order, so the list grows past its first five without losing
    // any.
    EXPECT_EQ(cf::words(changed), (List{18, 16, 275, 364, 369, 358, 1033}))
        << "more than five, none lost";
    // Handing the array out gives the caller the same seven ids; st is passed by address and not
    // checked afterwards.
    WORD st = 9;
    EXPECT_EQ(cf::takeList(cnstUtil_HandOutWordArray(&changed, &st)),
              (List{18, 16, 275, 364, 369, 358, 1033}));
    cnstUtil_FreeWordArray(&changed);
}

TEST_F(Solutions, AFailingWriteStopsTheListAndKeepsTheWritesBeforeIt) {
    json noValue = {{"ddmid", 275}, {"type", 6}};
    withSolutions({
        json::array({item(16, 5, 2), item(275, 6, 1), item(7, 30, 1.5), item(8, 5, 11)}),
        json::array({item(16, 5, 3), noValue}),
        json::array({item(16, 5, 1), item(7, 6, 2)}),    // the field is 16-bit signed
        json::array({item(16, 5, 2), item(2000, 6, 1)}), // no such setting
        json::array(),
    });
    // Traced: list 1 writes 16 and 275, fails at the float item and never reaches 8; list 2 writes
    // 16, then stops at the ITEM without a value; list 3 writes 16 and fails on 7; list 4 fails on
    // setting 2000.
    CnstChangedList changed{};
    EXPECT_EQ(apply(1, &changed), CNST_ERROR) << "a float cannot be written";
    EXPECT_EQ(get(16), 2);
    EXPECT_EQ(get(275), 1);
    EXPECT_EQ(get(8), 0);
    EXPECT_EQ(apply(2, &changed), CNST_ERROR) << "an ITEM without a value";
    EXPECT_EQ(get(16), 3);
    EXPECT_EQ(apply(3, &changed), CNST_ERROR);
    EXPECT_EQ(get(16), 1);
    EXPECT_EQ(get(7), 0);
    EXPECT_EQ(apply(4, &changed), CNST_ERROR);
    // 16 was written again by later lists yet is listed once, and the failed settings 7, 8 and
    // 2000 never enter the list.
    EXPECT_EQ(cf::words(changed), (List{16, 275}));
    // The empty list changes nothing and reports CNST_NOCHANGE.
    EXPECT_EQ(apply(5, &changed), CNST_NOCHANGE);
    EXPECT_EQ(cnstUtil_ApplySolution(&dm, &pd, nullptr, &changed), CNST_ERROR);
    cnstUtil_FreeWordArray(&changed);

    // A value shorter than its type is no value.
    DddITEM shortValue{};
    WORD two = 2;
    shortValue.ddmid = 364;
    shortValue.type = CDM_TYPE_OFFSET;
    shortValue.length = 2;
    shortValue.value = &two;
    // Called directly, the write reports failure as FALSE rather than as a status code.
    EXPECT_FALSE(cnstUtil_SetDevmodeValue(&dm, &pd, &shortValue));
}

TEST_F(Solutions, AChangedListThatCannotGrowGivesTwoWithTheWritesKept) {
    withSolutions({json::array({item(16, 5, 2), item(7, 5, 2), item(8, 5, 9), item(13, 5, 4),
                                item(12, 5, 3), item(275, 6, 2)})});
    void* rec = nullptr;
    ASSERT_EQ(ddd_GetDataByIDX(1, handle.main, handle.linked, DDD_CAT_DEVCONSTRAINT, 1, 0, &rec),
              DDD_OK);
    CnstChangedList changed{};
    // 0 makes the very next allocation fail; the first five ids fit without one, so the failure
    // comes when the sixth must be listed.
    Standin_FailGlobalAllocAfter(0);
    WORD r = cnstUtil_ApplySolution(&dm, &pd, static_cast<DddConstraint*>(rec), &changed);
    // -1 restores normal allocation before anything else allocates.
    Standin_FailGlobalAllocAfter(-1);
    ddd_Free(&rec, DDD_CAT_ANY);
    EXPECT_EQ(r, CNST_NOMEMORY);
    // The five ids listed before the failed growth stay in the list.
    EXPECT_EQ(changed.count, 5);
    EXPECT_EQ(get(12), 3);
    EXPECT_EQ(get(275), 2) << "written before its setting could be listed";
    cnstUtil_FreeWordArray(&changed);
}

} // namespace
