/* A tiny shared library that the library loader tests load from its bytes.
   Only the two functions below are exported. */

#define FIXTURE_EXPORT __attribute__ ((visibility ("default")))

static int calls = 0;

FIXTURE_EXPORT int halden_fixture_value (void)
{
    return 7;
}

/* Counts calls in this image's own data, so that tests can tell two loaded
   images apart. */
FIXTURE_EXPORT int halden_fixture_count (void)
{
    return ++calls;
}
