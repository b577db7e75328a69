# The progress window: its code in korwizard, its dialog template in korwizard_res.
target_sources(korwizard PRIVATE ${CMAKE_CURRENT_LIST_DIR}/InstProc.cpp)
target_sources(korwizard_res PRIVATE ${CMAKE_CURRENT_LIST_DIR}/InstProc.rc)
