# vantor_warnings(target): our own code builds with a strict warning set.
function(vantor_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
        -Wunused -Wcast-align -Wnull-dereference -Wformat=2)
endfunction()
