#include "skin/BrenmarkGLManager.h"

#include "core/formats/VarConversion.h"

#include <algorithm>

using namespace juce::gl;

//==============================================================================
const void* JuceGLTextureBackEnd::GetCurrentContext() const
{
    // A thread-local lookup in JUCE; no GL call.
    return juce::OpenGLContext::getCurrentContext();
}

unsigned int JuceGLTextureBackEnd::Upload (const juce::Image& image, int& width, int& height)
{
    width = height = 0;

    auto* context = juce::OpenGLContext::getCurrentContext();

    if (context == nullptr || ! image.isValid())
        return 0;

    const auto argb = image.convertedToFormat (juce::Image::ARGB);
    const int w = argb.getWidth();
    const int h = argb.getHeight();

    // Rows bottom-up, so the image's top-left corner lands at texture
    // coordinate (0, 1) as with JUCE's own textures.
    juce::HeapBlock<juce::PixelARGB> pixels ((size_t) w * (size_t) h);
    {
        const juce::Image::BitmapData source (argb, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < h; ++y)
        {
            auto* src = reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (y));
            std::copy (src, src + w, pixels.get() + (size_t) w * (size_t) (h - 1 - y));
        }
    }

    while (glGetError() != GL_NO_ERROR) {}

    GLuint name = 0;
    glGenTextures (1, &name);

    if (name == 0)
        return 0;

    glBindTexture (GL_TEXTURE_2D, name);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);

    // Without non-power-of-two support the texture is rounded up and the
    // image fills its top-left part.
    const bool npot = context->isTextureNpotSupported();
    const int texW = npot ? w : juce::nextPowerOfTwo (w);
    const int texH = npot ? h : juce::nextPowerOfTwo (h);

    if (texW == w && texH == h)
    {
        glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, juce::JUCE_RGBA_FORMAT, GL_UNSIGNED_BYTE, pixels.get());
    }
    else
    {
        glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, texW, texH, 0, juce::JUCE_RGBA_FORMAT, GL_UNSIGNED_BYTE, nullptr);
        glTexSubImage2D (GL_TEXTURE_2D, 0, 0, texH - h, w, h, juce::JUCE_RGBA_FORMAT, GL_UNSIGNED_BYTE, pixels.get());
    }

    if (glGetError() != GL_NO_ERROR)
    {
        glBindTexture (GL_TEXTURE_2D, 0);
        glDeleteTextures (1, &name);
        return 0;
    }

    width = texW;
    height = texH;
    return name;
}

void JuceGLTextureBackEnd::Delete (unsigned int name)
{
    const GLuint textureName = name;
    glDeleteTextures (1, &textureName);
}

void JuceGLTextureBackEnd::Bind (unsigned int name)
{
    glBindTexture (GL_TEXTURE_2D, name);
}

bool JuceGLTextureBackEnd::SupportsBufferObjects()
{
    return HasBufferObjectSupport();
}

bool JuceGLTextureBackEnd::HasBufferObjectSupport()
{
    if (juce::OpenGLContext::getCurrentContext() == nullptr)
        return false;

    // JUCE loads the entry points for the context when it starts it.
    if (juce::gl::glBindBuffer == nullptr)
        return false;

    // glXGetProcAddress answers for any name, whatever the context offers, so
    // the entry point alone proves nothing here: buffer objects are core from
    // OpenGL 1.5 on and an extension before.
    const auto* version = reinterpret_cast<const char*> (glGetString (GL_VERSION));

    if (version == nullptr)
        return false;

    for (const auto& token : juce::StringArray::fromTokens (version, false))
    {
        const auto parts = juce::StringArray::fromTokens (token, ".", "");
        const int major = VarConversion::TextToInt (parts[0]);
        const int minor = VarConversion::TextToInt (parts[1]);

        if (major != 0)
        {
            if (major > 1 || minor >= 5)
                return true;

            break;
        }
    }

    return juce::OpenGLHelpers::isExtensionSupported ("GL_ARB_vertex_buffer_object");
}

//==============================================================================
const juce::String BrenmarkGLManager::unsupportedMessage { "OPENGL_UNSUPPORTED" };

BrenmarkGLManager::BrenmarkGLManager (std::unique_ptr<GLTextureBackEnd> backEndToUse)
    : backEnd (backEndToUse != nullptr ? std::move (backEndToUse)
                                       : std::make_unique<JuceGLTextureBackEnd>()),
      selfReference (this)
{
}

BrenmarkGLManager::~BrenmarkGLManager()
{
    removeAllActionListeners();

    const juce::ScopedLock sl (lock);

    for (auto* list : { &pending, &live, &doomed })
    {
        for (auto& texture : *list)
            deleteTexture (*texture);

        list->clear();
    }
}

//==============================================================================
void BrenmarkGLManager::QueueUpload (const juce::Image* cell)
{
    if (cell == nullptr || ! cell->isValid())
        return;

    // The texture keeps its own handle to the pixels (a reference count, no copy).
    const juce::Image image (*cell);

    const juce::ScopedLock sl (lock);

    for (auto& texture : pending)
    {
        if (texture->source == cell)
        {
            texture->image = image;
            return;
        }
    }

    for (auto it = live.begin(); it != live.end(); ++it)
    {
        if ((*it)->source == cell)
        {
            if ((*it)->image.getPixelData() == image.getPixelData())
                return;

            // The cell now holds other pixels: the old texture goes.
            doomed.push_back (std::move (*it));
            live.erase (it);
            break;
        }
    }

    auto texture = std::make_unique<BrenGLTexture>();
    texture->source = cell;
    texture->image = image;
    pending.push_back (std::move (texture));
}

void BrenmarkGLManager::QueueDelete (const void* cell)
{
    if (cell == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    const void* currentContext = backEnd->GetCurrentContext();

    for (auto it = live.begin(); it != live.end();)
    {
        if ((*it)->source == cell)
        {
            auto& texture = **it;

            // Only where the texture's own context is current: never a GL call
            // from a thread without one.
            if (texture.name != 0 && currentContext != nullptr && texture.ownerContext == currentContext)
                backEnd->Bind (0);

            doomed.push_back (std::move (*it));
            it = live.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // Never reached OpenGL: nothing to delete there.
    pending.erase (std::remove_if (pending.begin(), pending.end(),
                                   [cell] (const auto& texture) { return texture->source == cell; }),
                   pending.end());
}

void BrenmarkGLManager::ProcessPending (bool releaseAll)
{
    const juce::ScopedLock sl (lock);
    const void* currentContext = backEnd->GetCurrentContext();

    // Without a current context no GL work can be done: everything stays queued.
    if (currentContext == nullptr)
        return;

    if (releaseAll)
    {
        // The context is closing: images not yet uploaded never reach it.
        pending.clear();
    }
    else
    {
        for (auto& texture : pending)
        {
            if (texture->name == 0)
            {
                backEnd->Bind (0);
                texture->name = backEnd->Upload (texture->image, texture->width, texture->height);
                texture->ownerContext = texture->name != 0 ? currentContext : nullptr;
            }

            live.push_back (std::move (texture));
        }

        pending.clear();
    }

    for (auto& texture : doomed)
        deleteTexture (*texture);

    doomed.clear();

    if (releaseAll)
    {
        for (auto& texture : live)
            deleteTexture (*texture);

        live.clear();
    }
}

void BrenmarkGLManager::deleteTexture (BrenGLTexture& texture)
{
    // A name is deleted only in its own context; elsewhere it is left alone
    // and goes with its context.
    if (texture.name == 0)
        return;

    const void* currentContext = backEnd->GetCurrentContext();

    if (currentContext != nullptr && texture.ownerContext == currentContext)
    {
        backEnd->Delete (texture.name);
        texture.name = 0;
        texture.width = texture.height = 0;
    }
}

//==============================================================================
void BrenmarkGLManager::TestOpenGL()
{
    juce::Logger::writeToLog ("Testing Open GL");
    testPending = true;
}

void BrenmarkGLManager::newOpenGLContextCreated()
{
}

void BrenmarkGLManager::renderOpenGL()
{
    if (testPending.exchange (false) && ! backEnd->SupportsBufferObjects())
        sendUnsupportedMessage();

    ProcessPending (false);
}

void BrenmarkGLManager::openGLContextClosing()
{
    ProcessPending (true);
}

void BrenmarkGLManager::sendUnsupportedMessage()
{
    // The manager may be gone by the time the message thread runs this.
    juce::MessageManager::callAsync ([weak = selfReference]
    {
        if (auto* broadcaster = weak.get())
            broadcaster->sendActionMessage (unsupportedMessage);
    });
}

//==============================================================================
int BrenmarkGLManager::GetNumPending() const
{
    const juce::ScopedLock sl (lock);
    return (int) pending.size();
}

int BrenmarkGLManager::GetNumLive() const
{
    const juce::ScopedLock sl (lock);
    return (int) live.size();
}

int BrenmarkGLManager::GetNumDoomed() const
{
    const juce::ScopedLock sl (lock);
    return (int) doomed.size();
}

unsigned int BrenmarkGLManager::GetLiveTextureName (const void* cell) const
{
    const juce::ScopedLock sl (lock);

    for (auto& texture : live)
        if (texture->source == cell)
            return texture->name;

    return 0;
}
