// The OpenGL texture manager: its pending, live and doomed lists against a
// fake GL back end, the capability test, the instance core's choice to create
// it, and one frame through a real OpenGL context on the X server.

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxpluginAudioProcessor.h"
#include "skin/BrenmarkGLManager.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace
{
using halden::test::ActionRecorder;
using halden::test::LogCapture;
using halden::test::pumpMessagesFor;
using halden::test::pumpMessagesUntil;
using halden::test::TempHome;

//==============================================================================
/** What the fake back end saw; shared with the test, which outlives the
    manager that owns the back end. */
struct FakeGL
{
    // The back end takes this lock in each GL call it fakes. The tests read the counters directly,
    // without the lock, at points where no other thread is rendering.
    std::mutex mutex;
    // Starts at 1 because 0 stands for "no texture", which is also what the tests expect from
    // GetLiveTextureName for a dropped image. Names are not reused, so a second deletion of the
    // same name cannot hit a newer texture.
    unsigned int nextName = 1;
    std::map<unsigned int, const void*> names;   // live GL names and their context
    int uploads = 0, deletes = 0, binds = 0;
    int callsWithoutContext = 0;                 // GL calls on a thread without a context
    int deletesInForeignContext = 0;             // names deleted outside their own context
    bool bufferObjects = true;

    // Takes the lock, so it can be called while a render thread is at work; a direct read of names
    // cannot.
    size_t numNames()
    {
        const std::lock_guard<std::mutex> sl (mutex);
        return names.size();
    }
};

// The context "current" on each thread, as a GL driver keeps it.
thread_local const void* currentFakeContext = nullptr;

// Makes a context current on the calling thread for the length of a scope. The earlier value is
// put back at the end, so scopes can nest, and other threads are untouched because the variable is
// thread-local.
struct ScopedFakeContext
{
    explicit ScopedFakeContext (const void* c) : previous (currentFakeContext) { currentFakeContext = c; }
    ~ScopedFakeContext() { currentFakeContext = previous; }
    const void* previous;
};

// Each manager owns its back end, but the counters live in the shared FakeGL. A test can therefore
// destroy the manager and still count the names that were left behind.
class FakeBackEnd : public GLTextureBackEnd
{
public:
    explicit FakeBackEnd (std::shared_ptr<FakeGL> s) : gl (std::move (s)) {}

    // Needs no lock, since it reads the calling thread's own variable. Null means that no context
    // is current here.
    const void* GetCurrentContext() const override { return currentFakeContext; }

    unsigned int Upload (const juce::Image& image, int& width, int& height) override
    {
        const std::lock_guard<std::mutex> sl (gl->mutex);
        noteCall();
        ++gl->uploads;
        const auto name = gl->nextName++;
        // Ties the name to the context that is current at upload, which Delete later compares with
        // the context current at that moment.
        gl->names[name] = currentFakeContext;
        width = image.getWidth();
        height = image.getHeight();
        return name;
    }

    // A deletion in the wrong context is counted but leaves the name in the map, so it shows up
    // twice: in deletesInForeignContext and as a remaining name. The deletes counter rises in both
    // cases.
    void Delete (unsigned int name) override
    {
        const std::lock_guard<std::mutex> sl (gl->mutex);
        noteCall();
        ++gl->deletes;

        auto it = gl->names.find (name);
        // An unknown name takes the same branch, so deleting one texture twice also raises
        // deletesInForeignContext.
        if (it == gl->names.end() || it->second != currentFakeContext)
            ++gl->deletesInForeignContext;
        else
            gl->names.erase (it);
    }

    void Bind (unsigned int) override
    {
        const std::lock_guard<std::mutex> sl (gl->mutex);
        noteCall();
        ++gl->binds;
    }

    bool SupportsBufferObjects() override
    {
        const std::lock_guard<std::mutex> sl (gl->mutex);
        noteCall();
        return gl->bufferObjects;
    }

private:
    // The caller must hold gl->mutex. This does not lock it itself, because std::mutex is not
    // recursive and a second lock on the same thread would be undefined behaviour.
    void noteCall()
    {
        if (currentFakeContext == nullptr)
            ++gl->callsWithoutContext;
    }

    std::shared_ptr<FakeGL> gl;
};

// Creates the image without clearing it and then fills every pixel, so its contents are defined.
// Each call makes new pixel data, which the 'N' operation below relies on.
juce::Image makeImage (juce::Colour colour, int w = 4, int h = 3)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    image.clear (image.getBounds(), colour);
    return image;
}

class GLManagerTest : public ::testing::Test
{
protected:
    // Must stay above manager, whose initialiser passes this pointer to the back end; members are
    // initialised in the order of declaration.
    std::shared_ptr<FakeGL> gl = std::make_shared<FakeGL>();
    std::unique_ptr<BrenmarkGLManager> manager = std::make_unique<BrenmarkGLManager> (std::make_unique<FakeBackEnd> (gl));

    int contextA = 0, contextB = 0;   // their addresses identify two contexts

    // One render callback on the "GL thread" with context A current.
    void frame (const void* context = nullptr)
    {
        // Null stands for context A, so frame() cannot play a thread without a context. A test
        // that needs one calls renderOpenGL() directly.
        const ScopedFakeContext current (context != nullptr ? context : &contextA);
        manager->renderOpenGL();
    }

    // The expectations are not fatal and report a line in this helper, so table-driven tests add a
    // SCOPED_TRACE to tell which case failed.
    void expectLists (int pending, int live, int doomed)
    {
        EXPECT_EQ (manager->GetNumPending(), pending);
        EXPECT_EQ (manager->GetNumLive(), live);
        EXPECT_EQ (manager->GetNumDoomed(), doomed);
    }
};
} // namespace

//==============================================================================
TEST_F (GLManagerTest, QueuedImageIsUploadedInTheNextRenderCallback)
{
    juce::Image cell = makeImage (juce::Colours::red);

    manager->QueueUpload (&cell);
    expectLists (1, 0, 0);
    EXPECT_EQ (gl->uploads, 0) << "nothing happens before the GL thread renders";

    frame();
    expectLists (0, 1, 0);
    EXPECT_EQ (gl->uploads, 1);

    const auto name = manager->GetLiveTextureName (&cell);
    // Fatal, because the map lookup below would insert an entry for a name it does not know.
    ASSERT_NE (name, 0u);
    EXPECT_EQ (gl->names[name], &contextA);

    frame();
    EXPECT_EQ (gl->uploads, 1) << "a live texture is not uploaded again";
    EXPECT_EQ (gl->callsWithoutContext, 0);
}

TEST_F (GLManagerTest, QueueingAndDroppingOneImageNeverLeavesATextureBehind)
{
    // Operations on one cell: U queue upload, R render callback, D queue
    // delete, N the cell now holds other pixels.
    struct Case
    {
        const char* name;
        const char* ops;
        // Totals before the context closes; the closing step at the end of each case deletes
        // further names.
        int uploads, deletes;
        size_t namesLeft;
        int pending, live, doomed;
    };

    // In "URNUDR" the red pixels are uploaded, blue ones are queued, and the drop takes away both
    // the pending blue upload and the live red texture. The last frame then deletes red: one
    // upload, one deletion, no names left. In "URNUR" nothing is dropped, so blue is uploaded, red
    // is deleted and one name stays live.
    const Case cases[] =
    {
        { "queued twice before a frame",            "UUR",    1, 0, 1, 0, 1, 0 },
        { "queued again after its upload",          "URUR",   1, 0, 1, 0, 1, 0 },
        { "queued twice, then dropped",             "UURDR",  1, 1, 0, 0, 0, 0 },
        { "queued, dropped before a frame",         "UDR",    0, 0, 0, 0, 0, 0 },
        { "dropped twice",                          "URDDR",  1, 1, 0, 0, 0, 0 },
        { "new pixels queued after the upload",     "URNUR",  2, 1, 1, 0, 1, 0 },
        { "new pixels queued, then dropped",        "URNUDR", 1, 1, 0, 0, 0, 0 },
        { "new pixels queued before the upload",    "UNUR",   1, 0, 1, 0, 1, 0 },
        { "dropped after the upload, not rendered", "URD",    1, 0, 1, 0, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A new fake and a new manager for each case, so the counters start at zero. The old
        // manager still holds the old fake through its back end, so replacing gl first does not
        // pull it away.
        gl = std::make_shared<FakeGL>();
        manager = std::make_unique<BrenmarkGLManager> (std::make_unique<FakeBackEnd> (gl));
        juce::Image cell = makeImage (juce::Colours::red);

        for (const char* op = c.ops; *op != 0; ++op)
        {
            switch (*op)
            {
                case 'U': manager->QueueUpload (&cell); break;
                case 'R': frame(); break;
                case 'D': manager->QueueDelete (&cell); break;
                // The image keeps its address while its pixels change. The table expects a second
                // upload in "URNUR" but none in "URUR", so the address alone cannot decide whether
                // a texture is up to date.
                case 'N': cell = makeImage (juce::Colours::blue); break;
                // FAIL() returns from the whole test, so a mistyped letter ends the remaining
                // cases as well.
                default:  FAIL() << "unknown operation"; break;
            }
        }

        EXPECT_EQ (gl->uploads, c.uploads);
        EXPECT_EQ (gl->deletes, c.deletes);
        EXPECT_EQ (gl->names.size(), c.namesLeft);
        expectLists (c.pending, c.live, c.doomed);
        EXPECT_EQ (gl->callsWithoutContext, 0);
        EXPECT_EQ (gl->deletesInForeignContext, 0);

        // Whatever is left goes with the closing context.
        {
            // Closing needs the context that made the textures; without it the names would stay
            // and the check below would fail.
            const ScopedFakeContext current (&contextA);
            manager->openGLContextClosing();
        }

        EXPECT_TRUE (gl->names.empty());
        expectLists (0, 0, 0);
    }
}

TEST_F (GLManagerTest, DroppedImageWaitsInDoomedUntilTheNextRenderCallback)
{
    juce::Image first = makeImage (juce::Colours::red);
    juce::Image second = makeImage (juce::Colours::green);

    manager->QueueUpload (&first);
    manager->QueueUpload (&second);
    frame();
    ASSERT_EQ (gl->names.size(), 2u);

    // The frame above may have bound textures itself, so the test compares with this count instead
    // of with zero.
    const int bindsBefore = gl->binds;
    manager->QueueDelete (&first);   // message thread: no context current
    expectLists (0, 1, 1);
    EXPECT_EQ (gl->deletes, 0) << "deletion waits for the GL thread";
    EXPECT_EQ (gl->binds, bindsBefore) << "no GL call on a thread without a context";
    // A doomed texture can no longer be found through its image, even though its GL name still
    // exists until the next frame.
    EXPECT_EQ (manager->GetLiveTextureName (&first), 0u);
    EXPECT_NE (manager->GetLiveTextureName (&second), 0u);

    frame();
    expectLists (0, 1, 0);
    EXPECT_EQ (gl->deletes, 1);
    EXPECT_EQ (gl->names.size(), 1u);
    EXPECT_EQ (gl->deletesInForeignContext, 0) << "deleted in the context that made it";
    EXPECT_EQ (gl->callsWithoutContext, 0);
}

TEST_F (GLManagerTest, DroppingOnTheGLThreadUnbindsInTheTexturesOwnContext)
{
    juce::Image cell = makeImage (juce::Colours::red);
    manager->QueueUpload (&cell);
    frame();

    const int bindsBefore = gl->binds;
    {
        const ScopedFakeContext current (&contextA);   // painting on the GL thread
        manager->QueueDelete (&cell);
    }
    // The counterpart of the test above: with a context current the drop makes exactly one bind
    // call at once, and without one it makes none.
    EXPECT_EQ (gl->binds, bindsBefore + 1);
    EXPECT_EQ (gl->callsWithoutContext, 0);
}

TEST_F (GLManagerTest, ContextClosingDeletesEveryTextureInTheClosingContext)
{
    juce::Image cells[3] = { makeImage (juce::Colours::red), makeImage (juce::Colours::green), makeImage (juce::Colours::blue) };

    manager->QueueUpload (&cells[0]);
    manager->QueueUpload (&cells[1]);
    frame();
    manager->QueueDelete (&cells[1]);       // doomed
    manager->QueueUpload (&cells[2]);       // pending, never uploaded
    // cells[2] is pending, cells[0] is live and cells[1] is doomed, so the closing context meets
    // one entry in each list.
    expectLists (1, 1, 1);

    {
        const ScopedFakeContext current (&contextA);
        manager->openGLContextClosing();
    }

    expectLists (0, 0, 0);
    EXPECT_TRUE (gl->names.empty());
    EXPECT_EQ (gl->uploads, 2) << "a closing context receives no new textures";
    // The live and the doomed texture; the pending image has no name to delete.
    EXPECT_EQ (gl->deletes, 2);
    EXPECT_EQ (gl->deletesInForeignContext, 0);
}

TEST_F (GLManagerTest, WithoutACurrentContextNothingHappens)
{
    juce::Image uploaded = makeImage (juce::Colours::red);
    juce::Image queued = makeImage (juce::Colours::green);

    manager->QueueUpload (&uploaded);
    frame();
    manager->QueueDelete (&uploaded);
    manager->QueueUpload (&queued);

    // Callbacks on a thread without a context keep everything queued.
    manager->renderOpenGL();
    manager->openGLContextClosing();
    manager->ProcessPending (true);

    // The queued image is still pending and the dropped texture still doomed, exactly as before
    // the three calls.
    expectLists (1, 0, 1);
    EXPECT_EQ (gl->callsWithoutContext, 0);
    EXPECT_EQ (gl->deletes, 0);

    // The queued work is done once a context is current again.
    frame();
    // One frame does both jobs: it deletes the doomed texture and uploads the pending one, which
    // makes two uploads in total with the first.
    expectLists (0, 1, 0);
    EXPECT_EQ (gl->deletes, 1);
    EXPECT_EQ (gl->uploads, 2);

    // Deleted on the message thread without a context: the objects go, the
    // GL name is left to its context.
    manager.reset();
    EXPECT_EQ (gl->callsWithoutContext, 0);
    EXPECT_EQ (gl->names.size(), 1u);
}

TEST_F (GLManagerTest, ShutdownWithTheContextCurrentDeletesEverything)
{
    juce::Image cells[3] = { makeImage (juce::Colours::red), makeImage (juce::Colours::green), makeImage (juce::Colours::blue) };

    manager->QueueUpload (&cells[0]);
    manager->QueueUpload (&cells[1]);
    frame();
    manager->QueueDelete (&cells[1]);
    manager->QueueUpload (&cells[2]);

    {
        const ScopedFakeContext current (&contextA);
        // The destructor runs inside the scope, so it can delete the GL names itself, unlike in
        // the test above, where one name is left over.
        manager.reset();
    }

    EXPECT_TRUE (gl->names.empty());
    EXPECT_EQ (gl->deletesInForeignContext, 0);
}

TEST_F (GLManagerTest, TextureOfAnotherContextKeepsItsName)
{
    juce::Image cell = makeImage (juce::Colours::red);
    manager->QueueUpload (&cell);
    frame (&contextA);

    // The texture was made in context A but the next frame runs in B. The manager must drop its
    // entry without a GL call, because in B the same number could belong to a different texture.
    manager->QueueDelete (&cell);
    frame (&contextB);

    expectLists (0, 0, 0);
    EXPECT_EQ (gl->deletes, 0) << "a name is deleted only in its own context";
    EXPECT_EQ (gl->names.size(), 1u);
}

TEST_F (GLManagerTest, CapabilityTestReportsOnceWhenBufferObjectsAreMissing)
{
    // The report is due just in the first row, where the test was armed with TestOpenGL() and
    // buffer objects are missing. The last row shows that an unarmed manager keeps silent about
    // the lack.
    struct Case
    {
        bool bufferObjects;
        bool armed;
        int expectedMessages;
    };

    const Case cases[] = { { false, true, 1 }, { true, true, 0 }, { false, false, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("buffer objects ") + (c.bufferObjects ? "on" : "off")
                      + (c.armed ? ", armed" : ", not armed"));

        gl = std::make_shared<FakeGL>();
        gl->bufferObjects = c.bufferObjects;
        manager = std::make_unique<BrenmarkGLManager> (std::make_unique<FakeBackEnd> (gl));

        ActionRecorder recorder;
        manager->addActionListener (&recorder);

        if (c.armed)
            manager->TestOpenGL();

        juce::Image cell = makeImage (juce::Colours::red);
        manager->QueueUpload (&cell);

        // Three frames, so that a test repeated in every frame would show up as three messages
        // instead of one.
        for (int i = 0; i < 3; ++i)
            frame();

        // Action messages are delivered through the message loop, so none can be counted before it
        // has run.
        pumpMessagesFor (100);

        EXPECT_EQ (recorder.messages.size(), c.expectedMessages);
        if (c.expectedMessages > 0)
        {
            EXPECT_EQ (recorder.messages[0], "OPENGL_UNSUPPORTED");
        }

        EXPECT_EQ (manager->GetNumLive(), 1) << "the manager keeps working after a failed test";
        // The recorder dies at the end of this pass while the manager lives until the next one
        // replaces it, so the listener must be taken off first.
        manager->removeActionListener (&recorder);
    }
}

TEST_F (GLManagerTest, CapabilityTestLogsAndSurvivesTheManagersDeletion)
{
    {
        LogCapture capture;
        // Takes effect although the manager already exists, because the fake reads the flag when
        // it is asked.
        gl->bufferObjects = false;
        manager->TestOpenGL();
        EXPECT_TRUE (capture.snapshot().contains ("Testing Open GL"));
    }

    ActionRecorder recorder;
    manager->addActionListener (&recorder);
    frame();
    manager.reset();   // before the posted report reaches the message thread

    pumpMessagesFor (100);
    // The report was still waiting in the message queue when its sender was deleted, so it must be
    // dropped and not delivered.
    EXPECT_TRUE (recorder.messages.isEmpty());
}

TEST_F (GLManagerTest, QueueingFromTheMessageThreadWhileTheGLThreadRenders)
{
    constexpr int numCells = 32;
    std::vector<juce::Image> cells;
    // The vector is filled before any address is handed to the manager. Growing it later could
    // move the images and leave the manager with stale addresses.
    for (int i = 0; i < numCells; ++i)
        cells.push_back (makeImage (juce::Colour ((juce::uint32) (0xff000000 | (juce::uint32) i))));

    std::atomic<bool> stop { false };
    // Rendering and closing run on this one thread with context A current, as with a real GL
    // thread, so every texture is made and deleted in the same context.
    std::thread glThread ([&]
    {
        const ScopedFakeContext current (&contextA);
        while (! stop)
            manager->renderOpenGL();
        manager->openGLContextClosing();
    });

    for (int round = 0; round < 200; ++round)
    {
        for (auto& cell : cells)
            manager->QueueUpload (&cell);

        // Even rounds drop cells 0, 2, ... 30 and odd rounds drop 1, 3, ... 31. Each cell is thus
        // queued in every round and dropped in every second one, at changing moments relative to
        // the upload.
        for (int i = round % 2; i < numCells; i += 2)
            manager->QueueDelete (&cells[(size_t) i]);
    }

    // The last round, 199, dropped the odd cells, so the even ones may still be pending or live
    // here.
    for (auto& cell : cells)
        manager->QueueDelete (&cell);

    // Set after the last drop, so that the closing call on the GL thread comes after everything
    // has been queued. Stopping earlier could leave doomed entries behind with no frame to delete
    // them.
    stop = true;
    // After the join no other thread touches the manager or the fake, so the counters below can be
    // read without the lock.
    glThread.join();

    expectLists (0, 0, 0);
    EXPECT_EQ (gl->numNames(), 0u);
    EXPECT_EQ (gl->callsWithoutContext, 0);
    EXPECT_EQ (gl->deletesInForeignContext, 0);
}

//==============================================================================
// The instance core creates the manager only with the product's OpenGL
// feature and the "UseOpenGL" preference.
class GLManagerCoreTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The processor goes before the singletons are reset. The temporary home is a member and
        // is destroyed after TearDown, so it outlives both steps.
        processor.reset();
        halden::test::resetProcessSingletons();
    }

    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
};

TEST_F (GLManagerCoreTest, ProductWithoutTheFeatureHasNoManagerWhateverThePreferenceSays)
{
    // This first processor serves to get at the preferences and write the setting. The second one
    // below then starts up with the preference already stored.
    processor = halden::test::makeProcessor();
    auto* prefs = OxPrefs::getInstance();
    ASSERT_NE (prefs->GetUserFile(), nullptr);
    prefs->GetUserFile()->setValue ("UseOpenGL", true);
    processor.reset();

    processor = halden::test::makeProcessor();
    EXPECT_FALSE (OxPrefs::getInstance()->features.openGL);
    EXPECT_EQ (processor->GetCore()->GetGLManager(), nullptr);
    EXPECT_FALSE (OxPrefs::getInstance()->GetUseOpenGL (false));
}

TEST_F (GLManagerCoreTest, CoreCreatesTheManagerOnlyWithFeatureAndPreference)
{
    // The processor's start-up sets the product's flags, so the flag is
    // switched on afterwards and a core is made directly.
    processor = halden::test::makeProcessor();
    auto* prefs = OxPrefs::getInstance();
    ASSERT_NE (prefs->GetUserFile(), nullptr);

    struct Case
    {
        bool feature, preference, expectManager;
    };

    // A manager is expected in the first row alone, where the feature and the preference are both
    // on.
    const Case cases[] = { { true, true, true }, { true, false, false }, { false, true, false }, { false, false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("feature ") + (c.feature ? "on" : "off") + ", UseOpenGL " + (c.preference ? "on" : "off"));

        prefs->features.openGL = c.feature;
        // Always the opposite of the stored value. If the core looked at this field, the two rows
        // with the feature on would both give the wrong result.
        prefs->UseOpenGL = ! c.preference;   // the core reads the file, not the field
        prefs->GetUserFile()->setValue ("UseOpenGL", c.preference);

        {
            // A new core for each row, since the choice is made while it is constructed. The block
            // ends its life before the feature flag is cleared.
            OxCore core (nullptr);
            EXPECT_EQ (core.GetGLManager() != nullptr, c.expectManager);

            if (auto* manager = core.GetGLManager())
            {
                juce::Image cell = makeImage (juce::Colours::red);
                // Queued and dropped with no frame in between, so no texture is ever made and the
                // manager can be deleted here without a context.
                manager->QueueUpload (&cell);
                manager->QueueDelete (&cell);
                core.DeleteGLManager();
                EXPECT_EQ (core.GetGLManager(), nullptr);
            }
        }

        prefs->features.openGL = false;
    }
}

//==============================================================================
// One frame through a real OpenGL context (GLX on the X server; Mesa's
// software rasteriser under Xvfb).
namespace
{
// Adds checks to the real manager's callbacks, which run on JUCE's GL thread. The results are kept
// mostly in atomics because the message thread polls them while frames go on.
class RecordingGLManager : public BrenmarkGLManager
{
public:
    // Set before the context is attached and not changed afterwards, since the GL thread reads it
    // without a lock.
    const juce::Image* watched = nullptr;

    std::atomic<int> frames { 0 };
    std::atomic<bool> contextCreated { false }, closing { false }, bufferObjects { false };
    std::atomic<unsigned int> uploadedName { 0 };
    std::atomic<bool> uploadedIsTexture { false }, pixelsMatch { false };
    // Starts as true, the failing value, so the final expectation cannot pass unless the check has
    // really run.
    std::atomic<bool> deletedIsTexture { true }, deletionChecked { false };
    juce::String renderer;   // written by the first frame, read after it

    void newOpenGLContextCreated() override
    {
        BrenmarkGLManager::newOpenGLContextCreated();
        contextCreated = true;
    }

    void renderOpenGL() override
    {
        using namespace juce::gl;

        BrenmarkGLManager::renderOpenGL();

        bufferObjects = JuceGLTextureBackEnd::HasBufferObjectSupport();

        if (frames == 0)
            if (auto* text = glGetString (GL_RENDERER))
                renderer = juce::String (reinterpret_cast<const char*> (text));

        // Looked up after the base class has rendered, so an upload or deletion queued before this
        // frame is already visible here.
        const auto name = GetLiveTextureName (watched);

        // Runs once, in the first frame in which the watched image has a live texture;
        // uploadedName is not reset afterwards.
        if (name != 0 && uploadedName == 0)
        {
            uploadedName = name;
            uploadedIsTexture = glIsTexture (name) == GL_TRUE;
            pixelsMatch = readBackMatches (name);
        }
        else if (name == 0 && uploadedName != 0 && ! deletionChecked)
        {
            // The result is stored before deletionChecked, so a thread that sees the flag also
            // sees the result.
            deletedIsTexture = glIsTexture (uploadedName) == GL_TRUE;
            deletionChecked = true;
        }

        glClearColor (0.2f, 0.3f, 0.4f, 1.0f);
        glClear (GL_COLOR_BUFFER_BIT);
        // Counted last, so once the message thread sees a frame, the renderer string from the
        // first one is complete.
        ++frames;
    }

    void openGLContextClosing() override
    {
        closing = true;
        BrenmarkGLManager::openGLContextClosing();
    }

private:
    // The texture holds the image's rows bottom-up, in JUCE's pixel order.
    bool readBackMatches (unsigned int name) const
    {
        using namespace juce::gl;

        const int w = watched->getWidth(), h = watched->getHeight();
        std::vector<juce::PixelARGB> pixels ((size_t) (w * h));

        glBindTexture (GL_TEXTURE_2D, name);
        // A pixel takes 4 bytes, so rows are multiples of 4 and get no padding: the 3-pixel rows
        // of the test image take 12 bytes each.
        glPixelStorei (GL_PACK_ALIGNMENT, 4);
        glGetTexImage (GL_TEXTURE_2D, 0, juce::JUCE_RGBA_FORMAT, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture (GL_TEXTURE_2D, 0);

        // Row y of the image is row h - 1 - y of the texture. For the 3 by 2 image, pixel (0, 0)
        // is at index 3 and pixel (2, 1) at index 2. The direct comparison needs opaque colours,
        // because PixelARGB is premultiplied and getPixelAt is not.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pixels[(size_t) ((h - 1 - y) * w + x)].getNativeARGB() != watched->getPixelAt (x, y).getARGB())
                    return false;

        return true;
    }
};
} // namespace

TEST (GLManagerRealContextTest, UploadsAndDeletesATextureInARealContext)
{
    // A 3 by 2 image of distinct opaque colours; the width is not a power of two.
    juce::Image cell (juce::Image::ARGB, 3, 2, true);
    // Index i goes to column i % 3 and row i / 3, so index 4, cyan, lands at (1, 1). As no two
    // colours are equal, a flipped or shifted texture cannot match by chance.
    const juce::uint32 colours[] = { 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xff00ffff, 0xffff00ff };
    for (int i = 0; i < 6; ++i)
        cell.setPixelAt (i % 3, i / 3, juce::Colour (colours[i]));

    // Declared before the context, which uses it as its renderer, and therefore destroyed after
    // it.
    RecordingGLManager manager;
    manager.watched = &cell;

    ActionRecorder recorder;
    manager.addActionListener (&recorder);
    // Armed and queued before the context exists, so that the first frames find both the
    // capability test and the upload waiting.
    manager.TestOpenGL();
    manager.QueueUpload (&cell);

    juce::Component window;
    window.setBounds (50, 50, 200, 150);
    window.setOpaque (true);
    // The context needs a native window to attach to, which the component gets here.
    window.addToDesktop (0);
    window.setVisible (true);

    juce::OpenGLContext context;
    // The renderer and the painting mode have to be set before attachTo; JUCE does not allow
    // changing them on an attached context.
    context.setRenderer (&manager);
    context.setComponentPaintingEnabled (true);
    // Frames keep coming without repaint requests, so work queued later is picked up by itself.
    context.setContinuousRepainting (true);
    context.attachTo (window);

    if (! pumpMessagesUntil ([&] { return manager.frames > 0; }, 15000))
    {
        context.detach();
        GTEST_SKIP() << "No OpenGL context could be made on this X server (GLX unavailable); "
                        "the real-context path was not exercised.";
    }

    ASSERT_TRUE (manager.contextCreated);
    ::testing::Test::RecordProperty ("GL_RENDERER", manager.renderer.toStdString());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager.uploadedName != 0; }, 5000));
    EXPECT_TRUE (manager.uploadedIsTexture);
    EXPECT_TRUE (manager.pixelsMatch) << "the texture holds the image's pixels";
    EXPECT_TRUE (manager.bufferObjects) << "Mesa offers buffer objects";

    manager.QueueDelete (&cell);
    // The explicit load() makes the lambda return a bool; an atomic cannot be copied out as a
    // return value.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager.deletionChecked.load(); }, 5000));
    EXPECT_FALSE (manager.deletedIsTexture) << "the name is deleted in its context";
    EXPECT_EQ (manager.GetNumDoomed(), 0);

    // A second image is still live when the context closes.
    juce::Image other = juce::Image (juce::Image::RGB, 16, 16, true);
    manager.QueueUpload (&other);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager.GetLiveTextureName (&other) != 0; }, 5000));

    // Blocks until the GL thread has finished with the context, including the closing callback, so
    // the results can be checked right away.
    context.detach();
    EXPECT_TRUE (manager.closing);
    EXPECT_EQ (manager.GetNumLive(), 0);
    EXPECT_EQ (manager.GetNumPending(), 0);

    // Gives a report from the capability test time to arrive; without this the check below could
    // pass merely because the message was still queued.
    pumpMessagesFor (50);
    EXPECT_FALSE (recorder.messages.contains ("OPENGL_UNSUPPORTED"));
    // The recorder was declared after the manager and is destroyed first, so it must not stay
    // registered.
    manager.removeActionListener (&recorder);
}
