# The JUCE modules compile once, into vantor_juce, which every program and
# test links. The modules are linked PRIVATE so their sources compile here
# only; their include directories and definitions are passed on.
add_library(vantor_juce STATIC "${CMAKE_CURRENT_LIST_DIR}/vantor_juce.cpp")

target_link_libraries(vantor_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

target_compile_definitions(vantor_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_include_directories(vantor_juce INTERFACE
    $<TARGET_PROPERTY:vantor_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(vantor_juce INTERFACE
    $<TARGET_PROPERTY:vantor_juce,COMPILE_DEFINITIONS>)

find_package(Threads REQUIRED)
target_link_libraries(vantor_juce PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
