#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <vector>

//==============================================================================
/** The OpenGL operations the texture manager needs. The manager keeps its lists
    and decides when to upload and delete; the back end makes the GL calls, so
    the list logic can run against a fake in tests. Every operation except
    GetCurrentContext expects a current context on the calling thread.
*/
class GLTextureBackEnd
{
public:
    virtual ~GLTextureBackEnd() = default;

    /** Identifies the OpenGL context current on the calling thread; nullptr
        when none is. Any thread, makes no GL call. */
    virtual const void* GetCurrentContext() const = 0;

    /** Creates a texture name in the current context and loads the image's
        pixels into it (top-left corner at texture coordinate (0, 1)). Returns
        the name, 0 on failure; width and height receive the texture's size.
        GL thread, context current. */
    virtual unsigned int Upload (const juce::Image& image, int& width, int& height) = 0;

    /** Deletes a texture name of the current context. GL thread, the name's
        own context current. */
    virtual void Delete (unsigned int name) = 0;

    /** Binds the name to the 2D texture target (0 unbinds). GL thread,
        context current. */
    virtual void Bind (unsigned int name) = 0;

    /** Whether the current context can use buffer objects (glBindBuffer).
        GL thread, context current. */
    virtual bool SupportsBufferObjects() = 0;
};

//==============================================================================
/** The back end that makes real GL calls through juce::gl in the context that
    JUCE's OpenGLContext made current. */
class JuceGLTextureBackEnd : public GLTextureBackEnd
{
public:
    const void* GetCurrentContext() const override;
    unsigned int Upload (const juce::Image& image, int& width, int& height) override;
    void Delete (unsigned int name) override;
    void Bind (unsigned int name) override;
    bool SupportsBufferObjects() override;

    /** The capability test for the current context: true when buffer objects
        are available (glBindBuffer could be loaded and the context offers them
        as OpenGL 1.5 or later, or through GL_ARB_vertex_buffer_object).
        GL thread, context current. */
    static bool HasBufferObjectSupport();
};

//==============================================================================
/** One image mirrored as an OpenGL texture. The source is the address of the
    image set's image cell and identifies the image; the texture keeps its own
    handle to the pixels, so it never reads a cell that was freed.
*/
struct BrenGLTexture
{
    const void* source = nullptr;    // the cell the image set queued
    juce::Image image;               // the pixels to upload
    unsigned int name = 0;           // GL texture name, 0 until uploaded
    int width = 0, height = 0;
    const void* ownerContext = nullptr;  // the context that made the name
};

//==============================================================================
/** Mirrors the images that image sets hold as OpenGL textures while the editor
    renders through OpenGL.

    Image sets create and drop images on the message thread (or on the OpenGL
    render thread while it paints, holding the message thread's lock), while
    GL objects may only be made and deleted on the GL thread with the context
    current. The manager queues: an uploaded image goes pending -> live (in the
    next render callback) -> doomed (when the image set drops it) -> deleted
    in the next render callback; an image dropped before its upload is
    forgotten at once. The three lists are guarded by the manager's own lock.

    The editor makes the manager its OpenGL context's renderer and may arm the
    one-time capability test, which answers "OPENGL_UNSUPPORTED" (an action
    message, on the message thread) when the context has no buffer objects.

    The editor detaches its context before the manager is deleted.
*/
class BrenmarkGLManager : public juce::OpenGLRenderer,
                          public juce::ActionBroadcaster
{
public:
    /** The action message sent when the capability test fails. */
    static const juce::String unsupportedMessage;

    /** Message thread. A null back end means the real one (JuceGLTextureBackEnd). */
    explicit BrenmarkGLManager (std::unique_ptr<GLTextureBackEnd> backEnd = nullptr);

    /** Deletes every texture still listed; GL names only of textures whose own
        context is current on the calling thread. Message thread, after the
        context was detached. */
    ~BrenmarkGLManager() override;

    //==============================================================================
    /** Queues the image in the cell for upload. A cell already pending gets its
        newest image; a cell already live with the same pixels is left alone,
        and with other pixels its old texture is queued for deletion first, so
        repeated uploads of one cell never leave a second texture behind. A
        null cell or an invalid image is ignored. Any thread; takes the lock. */
    void QueueUpload (const juce::Image* cell);

    /** Forgets the cell: its live texture moves to the doomed list (deleted in
        the next render callback); a pending entry that never reached OpenGL is
        dropped at once. Makes a GL call only when the texture's own context is
        current on the calling thread. Any thread; takes the lock. */
    void QueueDelete (const void* cell);

    /** Uploads every pending texture and deletes every doomed one; with
        releaseAll also deletes every live one and drops the pending ones. GL
        names are deleted only in their own context. Without a current context
        it does nothing and everything stays queued. GL thread, context
        current; takes the lock. */
    void ProcessPending (bool releaseAll);

    /** Arms the capability test for the next render callback and logs
        "Testing Open GL". Message thread. */
    void TestOpenGL();

    //==============================================================================
    /** Does nothing. GL thread. */
    void newOpenGLContextCreated() override;

    /** Runs the armed capability test once, then ProcessPending (false).
        GL thread, every frame. */
    void renderOpenGL() override;

    /** ProcessPending (true): every texture is deleted in the closing context.
        GL thread. */
    void openGLContextClosing() override;

    //==============================================================================
    /** List sizes and the GL name of a cell's live texture (0 when none), for
        diagnostics and tests. Any thread; take the lock. */
    int GetNumPending() const;
    int GetNumLive() const;
    int GetNumDoomed() const;
    unsigned int GetLiveTextureName (const void* cell) const;

    GLTextureBackEnd& GetBackEnd() noexcept { return *backEnd; }

private:
    using TextureList = std::vector<std::unique_ptr<BrenGLTexture>>;

    void deleteTexture (BrenGLTexture& texture);
    void sendUnsupportedMessage();

    std::unique_ptr<GLTextureBackEnd> backEnd;
    mutable juce::CriticalSection lock;
    TextureList live, pending, doomed;
    std::atomic<bool> testPending { false };

    // Made on the message thread, so the GL thread only copies it.
    juce::WeakReference<juce::ActionBroadcaster> selfReference;

    JUCE_DECLARE_NON_COPYABLE (BrenmarkGLManager)
};
