// The least a React page is: one component rendered into #root, with a stylesheet.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './page.css';

function Page() {
  return (
    <section className="page">
      <h1>bare React page</h1>
    </section>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Page />
  </StrictMode>,
);
