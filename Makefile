# The two everyday commands: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
PACKAGES := g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libicu-dev libxcb1-dev \
    libgl-dev libgtest-dev libbenchmark-dev fonts-ipafont-gothic xvfb xauth xdotool x11-utils x11-apps openbox \
    python3 locales qt6-translations-l10n clang libclang-rt-14-dev
FUZZ_SECONDS ?= 600

.PHONY: run test bench fuzz deps build clean format

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    if [ "$$(id -u)" = 0 ]; then \
	        echo "Installing:" $$missing; \
	        DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
	    else \
	        echo "Missing packages. Run:"; echo "  sudo apt-get install -y $$missing"; exit 1; \
	    fi; \
	fi

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "No display: start it under a virtual one with  xvfb-run -s '-screen 0 1280x1024x24' $(BUILD)/kivak"; exit 1; \
	fi
	$(BUILD)/kivak

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure --timeout 600

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVAK_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench_*; do [ -x "$$b" ] && { echo "== $$b"; $$b; }; done
	@bash bench/startup.sh $(BUILD)-bench/kivak

fuzz: deps
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVAK_FUZZ=ON -DKIVAK_UI=OFF -DKIVAK_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	@for f in $(BUILD)-fuzz/fuzz_*; do \
	    name=$$(basename $$f); corpus=tests/data/fuzz/$${name#fuzz_}; mkdir -p $$corpus $(BUILD)-fuzz/corpus/$$name; \
	    echo "== $$name for $(FUZZ_SECONDS) s"; \
	    $$f -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$$corpus/crash- $(BUILD)-fuzz/corpus/$$name $$corpus || exit 1; \
	done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz
