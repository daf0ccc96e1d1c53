// The application root: the library view until a story is opened.
export function App() {
  return (
    <div className="flex h-full bg-stone-50 text-stone-900">
      <aside className="flex w-[320px] shrink-0 flex-col border-r border-stone-200 bg-white" data-testid="library-sidebar">
        <div className="px-5 py-4">
          <h1 className="font-serif text-xl font-semibold">Velnor</h1>
        </div>
      </aside>
      <main className="flex-1 overflow-auto" data-testid="dashboard">
        <div className="mx-auto max-w-5xl px-10 py-10">
          <h2 className="font-serif text-3xl font-semibold">Your Library</h2>
        </div>
      </main>
    </div>
  );
}
