add_subdirectory(vb)
