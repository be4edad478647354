// The drawing-context factories, the interfaces' identities and parents, the enumerations, the state
// objects and the single-threaded behaviour of the safe holder (its threads: safeintf/).

#include "graphics/VX.Context.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

namespace vx {
namespace {

// Test doubles standing in for a back end.
class TTestContext : public IvxContext {};
// Records the arguments that built it in Made, so a test can see which factory ran and with what.
class TTestHandle : public IvxContextHandle {
  public:
    TTestHandle(std::string made) : Made(std::move(made)) {}
    std::string Made;
};
class TTestTexture : public IvxTexture {};

// Leaves no registration behind for the next test.
struct ContextFactories : testing::Test {
    // The registrations are static and outlive each test, so every one is cleared to keep tests
    // independent.
    void TearDown() override {
        TvxContext::RegisterDefaultCreateMethod(nullptr);
        TvxContextHandle::RegisterDefaultCreateMethod(nullptr);
        TvxContextHandle::RegisterDefaultCreateMethodParent(nullptr);
    }
};

// Returns the message of the first vx Exception the call raises, or a marker if it raises nothing.
// Other exception types pass through.
std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

// Both handle overloads raise the same message when nothing is registered.
TEST_F(ContextFactories, NothingRegisteredRaises) {
    EXPECT_EQ(MessageOf([] { TvxContext::Create(); }),
              "No default context loaded. Include VX.ContextDX9 or VX.ContextMAC in your uses clause.");
    const std::string handleMessage =
        "No default context handle loaded. Include VX.ContextDX9 or VX.ContextMAC in your uses clause.";
    EXPECT_EQ(MessageOf([] { TvxContextHandle::Create(42, true); }), handleMessage);
    EXPECT_EQ(MessageOf([] { TvxContextHandle::Create(nullptr, nullptr, false, false); }), handleMessage);
}

TEST_F(ContextFactories, RegisteredMethodsCreateAndTheLastWins) {
    auto first = std::make_shared<TTestContext>(), second = std::make_shared<TTestContext>();
    // Registering again replaces the method, so Create returns whichever context the last lambda
    // captured.
    TvxContext::RegisterDefaultCreateMethod([first] { return first; });
    EXPECT_EQ(TvxContext::Create(), first);
    TvxContext::RegisterDefaultCreateMethod([second] { return second; });
    EXPECT_EQ(TvxContext::Create(), second);

    TvxContextHandle::RegisterDefaultCreateMethod([](uint64_t handle, bool transparent) {
        return std::make_shared<TTestHandle>(std::to_string(handle) + (transparent ? " transparent" : ""));
    });
    const auto handle =
        std::dynamic_pointer_cast<TTestHandle>(TvxContextHandle::Create(0xFFFFFFFFFFull, true));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->Made, "1099511627775 transparent");
    // Each Create needs its own registration.
    EXPECT_THROW(TvxContextHandle::Create(nullptr, nullptr, true, false), Exception);
    // The overload with a parent form and control uses its own registration, separate from the
    // handle-number one.
    TvxContextHandle::RegisterDefaultCreateMethodParent(
        [](tk::TCommonCustomForm* parent, tk::TControl* control, bool native, bool transparent) {
            return std::make_shared<TTestHandle>(std::string(parent ? "form" : "no form") +
                                                 (control ? " control" : "") + (native ? " native" : "") +
                                                 (transparent ? " transparent" : ""));
        });
    const auto parented =
        std::dynamic_pointer_cast<TTestHandle>(TvxContextHandle::Create(nullptr, nullptr, true, false));
    ASSERT_TRUE(parented);
    // Null form and control with native set and transparent clear give "no form native".
    EXPECT_EQ(parented->Made, "no form native");

    // Registering nullptr removes the method, so Create raises again.
    TvxContext::RegisterDefaultCreateMethod(nullptr); // taken back
    EXPECT_THROW(TvxContext::Create(), Exception);
}

// Checks the inheritance between interfaces at compile time, that an interface cannot be
// constructed directly, and that the GUIDs are distinct.
TEST(ContextInterfaces, IdentitiesAndParents) {
    static_assert(std::is_base_of_v<IvxInterface, IvxContext>);
    static_assert(std::is_base_of_v<IvxBitmapDataSource, IvxTextureLock>);
    static_assert(std::is_base_of_v<IvxContextResource, IvxSwapChain>);
    static_assert(std::is_base_of_v<IvxContextResource, IvxTexture>);
    static_assert(!std::is_base_of_v<IvxContextResource, IvxSubpictureTexture>);
    // Only an implementation can be made.
    static_assert(!std::is_default_constructible_v<IvxContext>);
    static_assert(!std::is_default_constructible_v<IvxTexture>);
    const std::set<std::string> guids = {IvxContext::GUID,           IvxContextHandle::GUID,
                                         IvxContextInitParams::GUID, IvxTextureLock::GUID,
                                         IvxContextResource::GUID,   IvxSwapChain::GUID,
                                         IvxContextShader::GUID,     IvxContextFilter::GUID,
                                         IvxTexture::GUID,           IvxSubpictureTexture::GUID};
    // Ten GUIDs are inserted, so a set of size 10 means no two are equal.
    EXPECT_EQ(guids.size(), 10u);
    EXPECT_STREQ(IvxTexture::GUID, "{1636E713-D986-4FEE-8F89-945F6F2A2F42}");
    // A texture is a resource to a capability query.
    const std::shared_ptr<IvxInterface> texture = std::make_shared<TTestTexture>();
    EXPECT_TRUE(std::dynamic_pointer_cast<IvxContextResource>(texture));
    EXPECT_FALSE(std::dynamic_pointer_cast<IvxSwapChain>(texture));
}

TEST(ContextInterfaces, EnumerationsAndSets) {
    // Pins the numeric value of enumerators, so any reordering shows up when the test is compiled.
    static_assert(ctOGL == 3 && rtPrivate == 6 && rfShareable == 2 && ccSharedHandleSupport == 1);
    static_assert(tlfNoOverwrite == 4 && dxmmFixed == 1 && ftShader == 1 && stShader == 1);
    static_assert(rsDstBlendAlpha == 8 && rsvBlendInvDstAlpha == 19 && tssAlphaArg2 == 5);
    static_assert(tsamp_MipFilter == 5 && tsampv_Anisotropic == 5);
    TvxResourceTypes types{rtTexture, rtLockable};
    EXPECT_TRUE(types.Contains(rtLockable));
    EXPECT_FALSE(types.Contains(rtSwapChain));
    // The set holds one bit per member, so two members give two set bits.
    EXPECT_EQ(types.Bits(), 0b100001u);
}

TEST(ContextState, HoldsWhatAContextSavesAndOwnsItsLists) {
    // By default the world matrix is identity and the lists are absent until they are allocated.
    TvxContextState state;
    EXPECT_EQ(state.WorldMatrix, tk::TMatrix3D::Identity());
    EXPECT_FALSE(state.RenderStateList);
    state.RenderStateList = std::make_unique<std::map<TvxRenderState, TvxRenderStateValues>>();
    (*state.RenderStateList)[rsCullMode] = rsvCullNone;
    state.SamplerStateList = std::make_unique<std::map<TvxSamplerState, TvxSamplerStateValue>>();
    (*state.SamplerStateList)[tsamp_MagFilter] = tsampv_Linear;
    EXPECT_EQ(state.RenderStateList->at(rsCullMode), rsvCullNone);
    // The lists are held by unique_ptr, so the state cannot be copied and exactly one state owns
    // each list.
    static_assert(!std::is_copy_constructible_v<TvxContextState>); // one owner of the lists

    TvxFilterState filter;
    // A filter value holds either a number or a string, read back with the tk helpers.
    filter.Values.push_back({"Radius", 2.5});
    filter.Values.push_back({"Name", std::string("blur")});
    EXPECT_EQ(tk::ValueAsFloat(filter.Values[0].Value), 2.5);
    EXPECT_EQ(tk::ValueAsString(filter.Values[1].Value), "blur");

    TvxContextRenderTargetInfo target{std::make_shared<TTestTexture>(), TvxVectorRectF(0, 0, 10, 10), {}};
    EXPECT_TRUE(target.RenderTarget);
}

TEST(SafeIntf, ComparisonsAndCopies) {
    // A holder built from nullptr and a default-constructed holder both compare equal to nullptr.
    const TvxSafeTexture empty(nullptr);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_FALSE(empty != nullptr);
    EXPECT_TRUE(TvxSafeTexture() == nullptr);

    const auto texture = std::make_shared<TTestTexture>();
    TvxSafeTexture a = texture;
    EXPECT_TRUE(a == texture.get());
    EXPECT_TRUE(a != nullptr);
    TvxSafeTexture b;
    EXPECT_TRUE(a != b);
    b = a;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(std::shared_ptr<IvxTexture>(b), texture);
    // texture, a and b own the object: 3. The shared_ptr made on the line above is a temporary and
    // has already been released.
    EXPECT_EQ(texture.use_count(), 3);
    b = nullptr;
    EXPECT_EQ(texture.use_count(), 2);
    {
        const TvxSafeTexture copy(a);
        EXPECT_EQ(texture.use_count(), 3);
    }
    EXPECT_EQ(texture.use_count(), 2); // released with the holder
    // Self-assignment must keep the object rather than release it.
    a = a;
    EXPECT_EQ(a.Get(), texture);
}

} // namespace
} // namespace vx
